// What the reader trusts, in Chromium: the "Vždy od" list is matched against the sender address
// the back end parsed, never the display name, and the link check reads the text as shown and
// the host the browser connects to (reader_trust.mjs). The native window runs the same message
// (reader_trust_webkit.test.mjs).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { LISTED, SENDER, STATUS_ARG, check_lines, status_lines, trust_message } from './reader_trust.mjs'

describe('what the reader trusts, in Chromium', () => {
  let s, page, images
  before(async () => {
    images = await image_host()
    const { row, detail } = trust_message(`127.0.0.1:${images.port}`)
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: [row],
      messages: { 'a1|INBOX|21': detail },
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
    const got = await page.locator('.reader-mail').evaluate(status_lines, STATUS_ARG)
    check_lines(assert, got)
  })

  it('a link whose text claims the redirect target asks, and declining opens nothing', async () => {
    await page.frameLocator('.reader-mail').locator('#redirect').click()
    await page.getByRole('alertdialog').getByText('Odkaz vedie inam, než ukazuje').waitFor()
    await page.getByRole('alertdialog').getByRole('button', { name: 'Zrušiť' }).click()
    assert.deepEqual(s.target.calls.filter((c) => c.cmd === 'plugin:opener|open_url'), [])
  })
})
