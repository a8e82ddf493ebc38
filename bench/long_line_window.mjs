// Opening a message with one long line in the native window (WebKitGTK under a virtual X
// server, real front end), beside floors measured in the same run: a plain message, and the
// same size as ordinary words (each line's control). For each: the time from the click on its row until its text is in
// the reader and two frames are painted, and the longest the page's own 50 ms timer waited
// meanwhile (how long the window was held); a selection of the whole message must give its text.
//
//   cmake --build build --target tarvion tarvion-webkit-probe &&
//   TARVION_BIN=build/tarvion node bench/long_line_window.mjs
import { image_host } from '../ui/e2e/remote_vectors.mjs'
import { native_mail_data } from '../ui/e2e/native_mail.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from '../ui/e2e/native_window.mjs'

const MESSAGES = [
  ['Obyčajná', '<p>Dobrý deň, posielam faktúru.</p>'],
  ['Slová 1 MB', '<p>' + 'slovo '.repeat(174763) + '</p>'],
  ['Riadok 1 MB', '<p>' + 'x'.repeat(1 << 20) + '</p>'],
  ['Obyčajná znova', '<p>Ahoj.</p>'],
  ['Slová 8 MB', '<p>' + 'slovo '.repeat(1398102) + '</p>'],
  ['Riadok 8 MB', '<p>' + 'y'.repeat(8 << 20) + '</p>'],
]
// Each long line beside the same size of words.
const CONTROLS = { 'Riadok 1 MB': 'Slová 1 MB', 'Riadok 8 MB': 'Slová 8 MB' }

async function drive(t, h) {
  let worst = 0
  let last = performance.now()
  setInterval(() => {
    const now = performance.now()
    worst = Math.max(worst, now - last)
    last = now
  }, 50)
  const out = {}
  for (const [i, subject] of h.subjects().entries()) {
    const row = await t.until(() => [...document.querySelectorAll('.row')].find((r) => r.textContent.includes(subject)))
    worst = 0
    const start = performance.now()
    row.click()
    await t.until(() => document.querySelector('.reader-mail')?.contentDocument?.getElementById('m' + i), 600000)
    await t.painted()
    await t.painted()
    const ms = Math.round(performance.now() - start)
    const held_ms = Math.round(worst)
    // What a selection of the whole message gives (what the user copies) is its own text.
    const view = document.querySelector('.reader-mail').contentDocument
    const body = view.getElementById('m' + i)
    view.getSelection().selectAllChildren(body)
    out[subject] = { ms, held_ms, copy_ok: view.getSelection().toString().trim() === body.textContent.trim() }
    view.getSelection().removeAllRanges()
    // The selection's paint is not the next opening's.
    await t.painted()
    await t.painted()
  }
  await t.beacon('times', out)
}

const missing = native_window_missing()
if (missing) {
  console.error('long_line_window: ' + missing)
  process.exit(2)
}
const images = await image_host()
const data = native_mail_data(1, '', '')
data.rows = []
data.messages = {}
MESSAGES.forEach(([subject, html], i) => {
  const one = native_mail_data(i + 1, subject, `<div id="m${i}">${html}</div>`)
  data.rows.push(...one.rows)
  Object.assign(data.messages, one.messages)
})
const subjects = MESSAGES.map(([s]) => s)
const script = native_page_script(data, `http://127.0.0.1:${images.port}`, drive, {
  subjects: `() => ${JSON.stringify(subjects)}`,
})
const run = await run_in_native_window(script, 900)
await images.stop()
const times = images.reports['/report/times']
if (run.code !== 0 || !times) {
  console.error('long_line_window: the window failed', images.reports['/report/failed'] ?? run.stderr)
  process.exit(1)
}
const floor = Math.max(times['Obyčajná'].ms, times['Obyčajná znova'].ms)
for (const s of subjects) {
  const control = CONTROLS[s] ? `  ${(times[s].ms / times[CONTROLS[s]].ms).toFixed(1)}x its words (${times[CONTROLS[s]].ms} ms)` : ''
  console.log(`${s.padEnd(16)} ${String(times[s].ms).padStart(6)} ms  window held ${String(times[s].held_ms).padStart(6)} ms  ${(times[s].ms / floor).toFixed(1)}x the plain message (${floor} ms)${control}${times[s].copy_ok ? '' : '  SELECTION DIFFERS'}`)
}
