// The mail frame's second wall in Chromium: the frame is sandboxed without scripts, so even
// with the front end's filter off and the mail view's policy stripped from its answer (as if
// both had failed), a handler the message carries never runs, and so never reaches the
// command bridge with the page's token.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

const RUN = "parent.document.body.dataset.frameRan = '1';" +
  "parent.fetch('/ipc', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': parent.sessionStorage.getItem('tarvion.token') || '' }," +
  " body: JSON.stringify({ cmd: 'app_version', args: { z_ramca: 1 } }) })"

const html = `<p id="m">Dobrý deň.</p><img src="x:" onerror="${RUN.replaceAll('"', '&quot;')}" alt="">`
const row = inbox_row(5, 'Rámec', new Date().toISOString(), { seen: false, from_name: 'Niekto', from_email: 'n@cudzi.example' })

describe('the mail frame without its policy, in Chromium', () => {
  let s, page
  const posts = []
  before(async () => {
    const onPage = async (p) => {
      await p.addInitScript(() => { window.__TARVION_TEST_UNFILTERED__ = true })
      await p.route('**/mail-view/**', async (route) => {
        const answer = await route.fetch()
        const headers = { ...answer.headers() }
        delete headers['content-security-policy']
        await route.fulfill({ response: answer, headers })
      })
      p.on('request', (r) => r.url().endsWith('/ipc') && (r.postData() ?? '').includes('z_ramca') && posts.push(r.postData()))
    }
    s = await open_session({ ...inbox_options([row], html), onPage })
    page = s.page
  })
  after(async () => {
    await s?.stop()
  })

  it('runs none of the message\'s handlers', async () => {
    await page.locator('.row').first().click()
    await page.frameLocator('.reader-mail').locator('#m').waitFor()
    // A broken image of the page's own, put in after the message's: its error event comes
    // after the message image's, so once it is in, the message's handler has had its turn.
    await page.evaluate(async () => {
      const d = document.querySelector('.reader-mail').contentDocument
      await new Promise((done) => {
        const img = d.createElement('img')
        img.addEventListener('error', done)
        img.src = 'x:'
        d.body.appendChild(img)
      })
    })
    const sandbox = await page.locator('.reader-mail').getAttribute('sandbox')
    assert.equal(await page.evaluate(() => document.body.dataset.frameRan ?? 'no'), 'no')
    assert.deepEqual(posts, [])
    assert.ok(sandbox !== null && !sandbox.split(/\s+/).includes('allow-scripts'), `sandbox="${sandbox}"`)
  })
})
