// The composer and the reader's reply in Chromium: a pasted screenshot travels as an inline
// image with a content id, and "r" in the demonstration opens the reply.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, open_session, record_toasts, wait_toast } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

// A 1 × 1 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII='

describe('composer', () => {
  let s, page
  // What send_message answers: null, or what became of the copy.
  let sendAnswer = null
  before(async () => {
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], commands: { send_message: () => sendAnswer, search_contacts: () => [] } })
    page = s.page
    await record_toasts(page)
  })
  after(async () => s?.stop())

  it('a pasted PNG is sent as an inline image with a cid and no data URL', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    const to = dialog.locator('.address-input input').first()
    await to.pressSequentially('eva@example.org,e')
    assert.deepEqual(await dialog.locator('.chip').allTextContents().then((t) => t.map((x) => x.replace('×', '').trim())), ['eva@example.org'])
    assert.equal(await to.inputValue(), 'e')
    await to.fill('EVA@example.org, jan@bezbodky,')
    await dialog.locator('.chip.invalid[title="Neplatná adresa: jan@bezbodky"]').waitFor()
    assert.equal(await dialog.locator('.chip').count(), 2)
    await dialog.getByRole('button', { name: 'Odobrať jan@bezbodky' }).click()
    await dialog.getByRole('button', { name: 'Odobrať eva@example.org' }).click()
    await to.fill('Novák, Ján <jan@example.org>,')
    await dialog.locator('#compose-subject').fill('Snímka')
    const body = dialog.locator('.rte-body')
    await body.click()
    await body.evaluate((el) => {
      const dt = new DataTransfer()
      dt.setData('text/html', '<b style="color:red">Pozri</b>')
      dt.setData('text/plain', 'Pozri obrázok: ')
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }))
    })
    assert.equal(await body.locator('b').count(), 0, 'formatting from outside is dropped')
    await body.evaluate((el, png) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0))
      const dt = new DataTransfer()
      dt.items.add(new File([bytes], 'snimka.png', { type: 'image/png' }))
      el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }))
    }, PNG)
    await body.locator('img').waitFor()
    assert.match(await body.locator('img').getAttribute('src'), /^data:image\/png;base64,/)
    await page.screenshot({ path: join(ARTIFACTS, 'composer-pasted.png') })
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    const sent = s.target.calls.find((c) => c.cmd === 'send_message')
    assert.ok(sent, 'send_message was called')
    const m = sent.args.message
    assert.deepEqual(m.to, ['"Novák, Ján" <jan@example.org>'])
    assert.equal(m.inline_images.length, 1)
    assert.match(m.inline_images[0].cid, /^img1\.\d+@tarvion$/)
    assert.equal(m.inline_images[0].mime, 'image/png')
    assert.equal(m.inline_images[0].data, PNG)
    assert.ok(m.html.includes(`src="cid:${m.inline_images[0].cid}"`))
    assert.ok(!m.html.includes('data:'), 'no data URL left in the body')
    // The fresh skin has no flight: it says so in words.
    await wait_toast(page, 'Odoslané')
  })

  it('a sent message whose copy could not be stored says why', async () => {
    const why = 'Správa bola odoslaná, ale jej kópia sa neuložila — kópia v priečinku „Sent“: IMAP: Permission denied'
    sendAnswer = { kopia_chyba: why }
    try {
      await page.locator('.sidebar .compose-btn').click()
      const dialog = page.getByRole('dialog', { name: 'Nová správa' })
      await dialog.waitFor()
      await dialog.locator('.address-input input').first().fill('eva@example.org,')
      await dialog.locator('#compose-subject').fill('Kópia')
      await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
      await dialog.waitFor({ state: 'detached' })
      await wait_toast(page, why)
    } finally {
      sendAnswer = null
    }
  })

  it('Backspace and ArrowLeft at the start of the recipient field select and remove chips', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    const to = dialog.locator('.address-input input').first()
    await to.pressSequentially('eva@example.org,jan@example.org,')
    const chips = () => dialog.locator('.chip').allTextContents().then((t) => t.map((x) => x.replace('×', '').trim()))
    assert.deepEqual(await chips(), ['eva@example.org', 'jan@example.org'])
    await to.press('ArrowLeft')
    await to.press('ArrowLeft')
    assert.equal(await dialog.locator('.chip.selected').textContent().then((t) => t.replace('×', '').trim()), 'eva@example.org')
    await to.press('Backspace')
    assert.deepEqual(await chips(), ['jan@example.org'])
    await to.press('Backspace')
    assert.equal(await dialog.locator('.chip.selected').count(), 1)
    await to.press('Backspace')
    assert.deepEqual(await chips(), [])
  })
})

describe('reader in the demonstration', () => {
  let s, page
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true })
    page = s.page
  })
  after(async () => s?.stop())

  it('"r" opens the reply with "Re: …"', async () => {
    await page.locator('.row').first().click()
    await page.locator('.reader-subject').waitFor()
    const subject = await page.locator('.reader-subject').textContent()
    await page.locator('.reader-subject').click()
    await page.keyboard.press('r')
    const dialog = page.getByRole('dialog', { name: 'Odpoveď' })
    await dialog.waitFor()
    assert.equal(await dialog.locator('#compose-subject').inputValue(), 'Re: ' + subject)
    assert.match(await dialog.locator('.chip').first().textContent(), /\S/)
    await dialog.getByText('Pôvodná správa sa pripojí pod podpis.').waitFor()
    await page.screenshot({ path: join(ARTIFACTS, 'reply-demo.png') })
  })
})
