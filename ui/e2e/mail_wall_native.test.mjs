// The mail wall in the native window's WebKitGTK (the Chromium runs are in mail_wall.test.mjs):
// the message reaches the reader uncleaned and, in the "bez filtrov" run, the front end's filter
// is off, so only the mail view's own policy stands between it and the network.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'
import { WALL_CONTROLS, image_host, wall_message } from './remote_vectors.mjs'
import { never, quoted_reply, wall_hits } from './mail_wall_cases.mjs'
import { FRAME_PROBE, native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

// In the page: open the message, report, allow, report, allow plain http, report.
async function drive(t, { unfiltered }) {
  if (unfiltered) window.__TARVION_TEST_UNFILTERED__ = true
  // Every load of the reader's frame, by the view it was given (its document is of another
  // origin: the probe in it tells what it holds).
  const loads = []
  document.addEventListener('load', (e) => {
    if (e.target?.matches?.('.reader-mail')) loads.push(e.target.getAttribute('src') ?? '')
  }, true)
  const view = (state) => async () => {
    const host = document.querySelector('.reader-mail')
    const [url, filled] = (host && (await t.frame(host, [['url'], ['has', '.wf']]))) || []
    if (url?.endsWith(`/mail-view/${state}/relay`) && filled) return true
    // With the filter off the message's own refresh can move the frame on before this sees
    // the view (the main page's frame-src keeps it from fetching anything).
    const at = loads.findIndex((u) => u.endsWith(`/mail-view/${state}/relay`))
    return unfiltered && at >= 0 && at < loads.length - 1
  }
  ;(await t.until(() => document.querySelector('.row'))).click()
  await t.until(() => document.body.textContent.includes('Obrázky zo siete sú zablokované'))
  await t.until(view('none'))
  await t.rest()
  await t.beacon('blocked', 1)
  ;(await t.until(() => t.button('Zobraziť obrázky'))).click()
  const anyway = await t.until(() => t.button('Načítať aj tak'))
  await t.until(view('https'))
  await t.rest()
  await t.beacon('https', 1)
  anyway.click()
  await t.until(view('http'))
  await t.rest()
  await t.beacon('http', 1)
}

const missing = native_window_missing()

for (const unfiltered of [false, true]) {
  describe(`the mail view's wall in the native window${unfiltered ? ', bez filtrov' : ''}`, { skip: missing || false }, () => {
    let images, run
    before(async () => {
      images = await image_host()
      const H = `127.0.0.1:${images.port}`
      const { row, detail } = wall_message(H)
      const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|11': detail } }
      const flag = unfiltered ? '() => true' : '() => false'
      run = await run_in_native_window(native_page_script(data, `http://${H}`, `(t) => (${drive})(t, { unfiltered: (${flag})() })`), 400, { frames: FRAME_PROBE })
    })
    after(async () => {
      await images?.stop()
    })
    const until = (name) => images.hits.indexOf(`/report/${name}`)

    it('the page ran to its end', () => {
      assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    })
    it('fetches nothing while blocked, and no plain-http source once images are allowed', () => {
      assert.ok(until('https') > until('blocked') && until('blocked') >= 0)
      assert.deepEqual(wall_hits(images.hits.slice(0, until('https'))), [])
    })
    it('loads the controls after the second step, and never anything else', () => {
      const later = wall_hits(images.hits.slice(until('https')))
      assert.deepEqual(WALL_CONTROLS.filter((p) => !later.includes(p)), [], 'the controls load')
      assert.deepEqual(later.filter((p) => never(unfiltered).includes(p)), [])
      assert.deepEqual(images.referers, [])
    })
  })
}

// The same in the native window: the stand-in gives the scheduled reply back on "Upraviť".
async function edit_quoted(t) {
  ;(await t.until(() => [...document.querySelectorAll('.sidebar .side-item')].find((e) => e.textContent.includes('Naplánované')))).click()
  const row = await t.until(() => [...document.querySelectorAll('.rows.outbox .row')].find((e) => e.textContent.includes('Re: Ponuka')))
  ;[...row.querySelectorAll('button')].find((b) => b.textContent.includes('Upraviť')).click()
  await t.until(() => document.querySelector('.rte-body img[alt="sledovač"]'))
  await t.rest()
  await t.beacon('edited', 1)
}

describe('the editor with a quoted message in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const outbox = [{ id: 5, account_id: 'a1', to: ['jan@example.org'], subject: 'Re: Ponuka', send_at: new Date(Date.now() + 86400000).toISOString(), status: 'caka', error: '', pokusy: 0 }]
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {}, outbox, outgoing: { 5: quoted_reply(H) } }
    run = await run_in_native_window(native_page_script(data, `http://${H}`, edit_quoted))
  })
  after(async () => {
    await images?.stop()
  })

  it('"Upraviť" fetches nothing the quote holds', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.deepEqual(images.hits, ['/report/edited'])
  })
})
