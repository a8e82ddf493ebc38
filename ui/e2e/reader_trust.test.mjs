// What the reader trusts, in Chromium: the "Vždy od" list is matched against the sender address
// the back end parsed, never the display name, and the link check reads the text as shown and
// the host the browser connects to (reader_trust.mjs). The native window runs the same message
// (reader_trust_webkit.test.mjs).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { FORGED_WHY, LISTED, SENDER, STATUS_ARG, check_lines, listed_messages, pointer_lines, trust_message } from './reader_trust.mjs'

describe('what the reader trusts, in Chromium', () => {
  let s, page, images
  before(async () => {
    images = await image_host()
    const { row, detail } = trust_message(`127.0.0.1:${images.port}`)
    const listed = listed_messages(`127.0.0.1:${images.port}`)
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: [row, ...listed.map((m) => m.row)],
      messages: { 'a1|INBOX|21': detail, ...Object.fromEntries(listed.map((m) => [`a1|INBOX|${m.row.uid}`, m.detail])) },
      onPage: (p) => p.addInitScript((listed) => localStorage.setItem('tarvion.obrazky.odosielatelia', JSON.stringify([listed])), LISTED),
    })
    page = s.page
    await page.locator('.row').first().click()
  })
  after(async () => {
    await s?.stop()
    await images?.stop()
  })

  it('a display name showing a listed address loads nothing; the list offers the parsed sender', async () => {
    await page.getByText('Obrázky zo siete sú zablokované', { exact: false }).waitFor()
    await page.getByRole('button', { name: `Vždy od ${SENDER}` }).waitFor()
    assert.deepEqual(images.hits, [])
  })

  it('each link is judged by its text as shown against the host it goes to', async () => {
    const got = await pointer_lines(page, STATUS_ARG)
    check_lines(assert, got)
  })

  it('a link whose text claims the redirect target or an address asks, and declining opens nothing', async () => {
    for (const id of ['#redirect', '#address']) {
      await page.frameLocator('.reader-mail').locator(id).click()
      await page.getByRole('alertdialog').getByText('Odkaz vedie inam, než ukazuje').waitFor()
      await page.getByRole('alertdialog').getByRole('button', { name: 'Zrušiť' }).click()
      await page.getByRole('alertdialog').waitFor({ state: 'detached' })
    }
    assert.deepEqual(s.target.calls.filter((c) => c.cmd === 'plugin:opener|open_url'), [])
  })

  it('a listed sender on mail its domain refused loads nothing and the reader says why; vouched mail loads', async () => {
    await page.locator('.row', { hasText: 'Podvrh od šéfa' }).click()
    const notice = page.locator('.notice', { hasText: 'Obrázky zo siete sú zablokované' })
    await notice.getByText(FORGED_WHY, { exact: false }).waitFor()
    await page.getByText('Pozor, odosielateľ nemusí byť pravý.').waitFor()
    assert.equal(await page.getByText('nezabezpečené pripojenie').count(), 0)
    await page.locator('.row', { hasText: 'Naozaj od šéfa' }).click()
    // Allowed: only the second step (plain http) still holds the image back.
    await page.getByText('nezabezpečené pripojenie', { exact: false }).waitFor()
    await page.getByRole('button', { name: 'Načítať aj tak' }).click()
    for (let t = 0; t < 100 && !images.hits.includes('/trust/23.gif'); t++) await new Promise((r) => setTimeout(r, 50))
    assert.deepEqual(images.hits, ['/trust/23.gif'])
  })
})
