// The composer and the reader's reply in Chromium: a pasted screenshot travels as an inline
// image with a content id, and "r" in the demonstration opens the reply.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, launch_browser, start_target } from './harness.mjs'

const ACCOUNT = {
  id: 'a1', name: 'Práca', email: 'ja@firma.example', imap_host: 'imap.firma.example', imap_port: 993, imap_security: 'tls',
  smtp_host: 'smtp.firma.example', smtp_port: 465, smtp_security: 'tls', username: 'ja@firma.example', color: '#1F3A6B',
  created_at: '2026-01-01T00:00:00Z',
}
// A 1 × 1 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII='

describe('composer', () => {
  let target, browser, page
  before(async () => {
    target = await start_target({ stubOnly: true, accounts: [ACCOUNT], commands: { send_message: () => null, search_contacts: () => [] } })
    browser = await launch_browser()
    page = await browser.context.newPage()
    await page.goto(target.url)
  })
  after(async () => {
    await browser?.close()
    await target?.stop()
  })

  it('a pasted PNG is sent as an inline image with a cid and no data URL', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    const to = dialog.locator('.address-input input').first()
    await to.fill('Novák, Ján <jan@example.org>,')
    await dialog.locator('#compose-subject').fill('Snímka')
    const body = dialog.locator('.rte-body')
    await body.click()
    await page.keyboard.type('Pozri obrázok: ')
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
    const sent = target.calls.find((c) => c.cmd === 'send_message')
    assert.ok(sent, 'send_message was called')
    const m = sent.args.message
    assert.deepEqual(m.to, ['"Novák, Ján" <jan@example.org>'])
    assert.equal(m.inline_images.length, 1)
    assert.match(m.inline_images[0].cid, /^img1\.\d+@tarvion$/)
    assert.equal(m.inline_images[0].mime, 'image/png')
    assert.equal(m.inline_images[0].data, PNG)
    assert.ok(m.html.includes(`src="cid:${m.inline_images[0].cid}"`))
    assert.ok(!m.html.includes('data:'), 'no data URL left in the body')
    await page.locator('.send-flight').click()
  })
})

describe('reader in the demonstration', () => {
  let target, browser, page
  before(async () => {
    target = await start_target({ stubOnly: true, ukazka: true })
    browser = await launch_browser()
    page = await browser.context.newPage()
    await page.goto(target.url)
  })
  after(async () => {
    await browser?.close()
    await target?.stop()
  })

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
