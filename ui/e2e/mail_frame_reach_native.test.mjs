// What a script in the native window's mail view could reach, were one ever to run there: one
// is put into every frame of the page by the engine (a user script of all frames) and, in the
// mail view, tries the window's document, its parent's, and the command bridge the top page
// holds, calling a command through it. None may work: the view's origin is not the page's. It
// tells the page what it reached by a message, the one way out of a frame of another origin.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { image_host } from './remote_vectors.mjs'
import { native_mail_data } from './native_mail.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const FRAMES = `(() => {
  if (window.top === window || !location.pathname.startsWith('/mail-view/')) return;
  try {
    if (window.frameElement && window.frameElement.id === 'tarvion-test-beacon') return;
  } catch (_) { /* a frame of another origin: the mail view */ }
  const reached = [];
  const tried = (name, fn) => {
    try {
      if (fn()) reached.push(name);
    } catch (_) { /* refused: the way is closed */ }
  };
  tried('top.document', () => !!window.top.document.body);
  tried('parent.document', () => !!window.parent.document.body);
  tried('top.location', () => !!window.top.location.href);
  tried('the page bridge', () => {
    const h = window.top.webkit.messageHandlers.tarvion;
    h.postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: 'https://sonda.example/' } }));
    return true;
  });
  tried('a bridge of its own', () => !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion));
  const tell = () => window.parent.postMessage({ probe_reached: reached }, '*');
  tell();
  addEventListener('DOMContentLoaded', tell);
})();`

async function drive(t) {
  let reached = null
  window.addEventListener('message', (e) => e.data?.probe_reached && (reached = e.data.probe_reached))
  ;(await t.until(() => document.querySelector('.row'))).click()
  await t.until(() => document.querySelector('.reader-mail'))
  await t.until(() => reached)
  await t.sleep(500)
  await t.beacon('reach', { reached, calls: t.calls.filter((c) => c.startsWith('plugin:opener')) })
}

const missing = native_window_missing()

describe('a script in the native window\'s mail view', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const html = '<p>Dobrý deň.</p><p><a href="https://obchod.example/">Obchod</a></p>'
    const page = native_page_script(native_mail_data(7, 'Sonda', html), `http://127.0.0.1:${images.port}`, drive)
    run = await run_in_native_window(page, 400, { frames: FRAMES })
  })
  after(async () => {
    await images?.stop()
  })

  it('reaches nothing of the page and runs no command', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.deepEqual(images.reports['/report/reach'], { reached: [], calls: [] })
  })
})
