// The mail frame's second wall in the native window: the frame is sandboxed without scripts,
// so with the front end's filter off and the mail views served without their policy (as if
// both had failed), a handler the message carries never runs. The message's own remote image
// loads meanwhile: the policy really was off.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { image_host } from './remote_vectors.mjs'
import { native_mail_data } from './native_mail.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

async function drive(t) {
  ;(await t.until(() => document.querySelector('.row'))).click()
  const host = await t.until(() => document.querySelector('.reader-mail')?.contentDocument?.getElementById('m') && document.querySelector('.reader-mail'))
  const d = host.contentDocument
  // A broken image of the page's own, put in after the message's: once it has failed, the
  // message's image has failed before it and its handler has had its turn.
  const own = d.createElement('img')
  own.src = 'x:'
  d.body.appendChild(own)
  await t.until(() => own.complete && [...d.images].every((i) => i.complete))
  await t.rest()
  await t.beacon('wall', { ran: document.body.dataset.frameRan ?? 'no', sandbox: host.getAttribute('sandbox') })
}

const missing = native_window_missing()

describe('the mail frame without its policy, in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const html = `<p id="m">Dobrý deň.</p><img src="http://${H}/bare.gif" alt="">` +
      `<img src="x:" onerror="parent.document.body.dataset.frameRan = '1'" alt="">`
    const script = 'window.__TARVION_TEST_UNFILTERED__ = true;' + native_page_script(native_mail_data(5, 'Rámec', html), `http://${H}`, drive)
    run = await run_in_native_window(script, 400, { env: { TARVION_PROBE_BARE_MAIL_VIEWS: '1' } })
  })
  after(async () => {
    await images?.stop()
  })

  it('runs none of the message\'s handlers', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.ok(images.hits.includes('/bare.gif'), 'the view came without its policy')
    const r = images.reports['/report/wall']
    assert.equal(r.ran, 'no')
    assert.ok(r.sandbox !== null && !r.sandbox.split(/\s+/).includes('allow-scripts'), `sandbox="${r.sandbox}"`)
  })
})
