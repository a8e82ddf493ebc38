// The command bridge of the native window answers the top page alone. A frame that runs script
// (here a mail view frame with the test's frame script, the stand-in for a script the wall
// failed to stop) finds no handler of its own, and a call it posts to the top window is
// refused; the top page's own call is still answered by the program.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

// In the frame named "probe": its own handler's answer, and the answer to a call posted to the
// top window the way the top page posts its calls; both sent up as one report.
const FRAMES = `(() => {
  if (window.top === window || window.name !== 'probe') return;
  const call = JSON.stringify({ cmd: 'app_version', args: {} });
  const own = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion;
  const mine = own ? own.postMessage(call) : Promise.resolve('none');
  const posted = new Promise((done) => {
    window.addEventListener('message', (e) => e.data && e.data.tarvion === 'answer' && done(e.data.text));
    setTimeout(() => done('no answer'), 20000);
  });
  parent.postMessage({ tarvion: 'call', id: 1, body: call }, '*');
  Promise.all([mine, posted]).then(([own, posted]) => parent.postMessage({ frame_report: { own, posted } }, '*'));
})();`

async function drive(t) {
  await t.until(() => document.querySelector('.list-title'))
  let report = null
  window.addEventListener('message', (e) => e.data?.frame_report && (report = e.data.frame_report))
  const frame = document.createElement('iframe')
  frame.name = 'probe'
  frame.src = '/mail-view/none'
  document.body.appendChild(frame)
  const r = await t.until(() => report)
  let posted = r.posted
  let said = ''
  try {
    const answer = JSON.parse(r.posted)
    posted = answer.text_id
    said = answer.error
  } catch {
    /* not an answer of the bridge */
  }
  const top = JSON.parse(await window.webkit.messageHandlers.tarvion.postMessage(JSON.stringify({ cmd: 'app_version', args: {} }))).ok
  await t.beacon('frame', { own: r.own, posted, said, top })
}

const missing = native_window_missing()

describe('the command bridge in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {} }
    const page = native_page_script(data, `http://127.0.0.1:${images.port}`, drive, {}, ['app_version'])
    run = await run_in_native_window(page, 400, { frames: FRAMES })
  })
  after(async () => {
    await images?.stop()
  })

  it('answers the top page, and refuses a frame', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    const r = images.reports['/report/frame']
    assert.deepEqual({ own: r.own, posted: r.posted }, { own: 'none', posted: 'cudzia_stranka' })
    // The relay's refusal is the catalogue's row as the program answers it, its step included.
    assert.equal(r.said, 'volanie z cudzej stránky je odmietnuté — Tarvion prijíma príkazy len zo svojho okna')
    assert.match(r.top, /^\d+\.\d+/)
  })
})
