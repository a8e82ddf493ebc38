// The mail frame's second wall in the native window: the frame's origin is not the page's, so
// with the front end's filter off and the mail views served without their policy (as if both
// had failed), a handler the message carries reaches nothing of the page: not its document,
// not the command bridge. It tells the page what it reached by a message, the one way out. The
// message's own remote image loads meanwhile: the policy really was off.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { image_host } from './remote_vectors.mjs'
import { native_mail_data } from './native_mail.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const HANDLER = [
  'var r = [];',
  "try { if (parent.document.body) r.push('document') } catch (e) {}",
  "try { top.webkit.messageHandlers.tarvion.postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: 'https://sonda.example/' } })); r.push('bridge') } catch (e) {}",
  "parent.postMessage({ frame_ran: r }, '*')",
].join(' ')

async function drive(t) {
  let ran = null
  window.addEventListener('message', (e) => e.data?.frame_ran && (ran = e.data.frame_ran))
  ;(await t.until(() => document.querySelector('.row'))).click()
  const host = await t.until(() => document.querySelector('.reader-mail'))
  await t.until(() => ran, 30000).catch(() => null)
  await t.rest()
  await t.beacon('wall', { ran, calls: t.calls.filter((c) => c.startsWith('plugin:opener')), sandbox: host.getAttribute('sandbox') })
}

const missing = native_window_missing()

describe('the mail frame without its policy, in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const html = `<p id="m">Dobrý deň.</p><img src="http://${H}/bare.gif" alt="">` +
      `<img src="x:" onerror="${HANDLER.replaceAll('"', '&quot;')}" alt="">`
    const script = 'window.__TARVION_TEST_UNFILTERED__ = true;' + native_page_script(native_mail_data(5, 'Rámec', html), `http://${H}`, drive)
    run = await run_in_native_window(script, 400, { env: { TARVION_PROBE_BARE_MAIL_VIEWS: '1' } })
  })
  after(async () => {
    await images?.stop()
  })

  it('a handler of the message reaches nothing of the page', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.ok(images.hits.includes('/bare.gif'), 'the view came without its policy')
    const r = images.reports['/report/wall']
    assert.deepEqual({ ran: r.ran ?? [], calls: r.calls }, { ran: [], calls: [] })
    assert.ok(r.sandbox !== null && !r.sandbox.split(/\s+/).includes('allow-same-origin'), `sandbox="${r.sandbox}"`)
  })
})
