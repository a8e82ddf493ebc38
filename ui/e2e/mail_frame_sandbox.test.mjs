// The mail frame's second wall in Chromium: the frame has an opaque origin, so even with the
// front end's filter off and the mail view's policy stripped from its answer (as if both had
// failed), a handler the message carries reaches neither the page nor the command bridge: the
// page's document, storage and token are another origin's, and the bridge answers none.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

// Each way tried on its own: a refused one does not stop the next.
const RUN = "try { parent.document.body.dataset.frameRan = '1' } catch {}" +
  "let t = ''; try { t = parent.sessionStorage.getItem('tarvion.token') || '' } catch {}" +
  "try { t = t || /token=([0-9a-f]+)/.exec(parent.location.hash)[1] } catch {}" +
  "fetch('/ipc', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': t }," +
  " body: JSON.stringify({ cmd: 'app_version', args: { z_ramca: 1 } }) }).catch(() => {})"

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
      p.on('requestfinished', async (r) => {
        if (!r.url().endsWith('/ipc') || !(r.postData() ?? '').includes('z_ramca')) return
        const answer = await r.response()
        posts.push({ answered: answer?.ok() ?? false })
      })
    }
    s = await open_session({ ...inbox_options([row], html), onPage })
    page = s.page
  })
  after(async () => {
    await s?.stop()
  })

  it('lets none of the message\'s handlers reach the page or the bridge', async () => {
    await page.locator('.row').first().click()
    await page.frameLocator('.reader-mail').locator('#m').waitFor()
    // A broken image of the page's own, put in after the message's: its error event comes
    // after the message image's, so once it is in, the message's handler has had its turn.
    await page.frameLocator('.reader-mail').locator('body').evaluate(async (body) => {
      const d = body.ownerDocument
      await new Promise((done) => {
        const img = d.createElement('img')
        img.addEventListener('error', done)
        img.src = 'x:'
        d.body.appendChild(img)
      })
    })
    const sandbox = await page.locator('.reader-mail').getAttribute('sandbox')
    assert.equal(await page.evaluate(() => document.body.dataset.frameRan ?? 'no'), 'no')
    // A request the bridge answered: one that left the frame is refused before it runs.
    await page.waitForTimeout(300)
    assert.deepEqual(posts.filter((p) => p.answered), [])
    assert.ok(sandbox !== null && !sandbox.split(/\s+/).includes('allow-same-origin'), `sandbox="${sandbox}"`)
  })
})
