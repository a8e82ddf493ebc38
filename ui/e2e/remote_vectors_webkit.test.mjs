// The remote-content vectors once more, in the native window's WebKitGTK: the program's own
// window, scheme and content security policy, with the message reaching the reader uncleaned.
// Nothing loads while blocked and no active content is left; once allowed the style vectors
// load, so the table is live in this engine too.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { ACTIVE_PATHS, NO_ACTIVE_CONTENT, STYLE_VECTORS, active_content, image_host, vector_message } from './remote_vectors.mjs'
import { frame_probe, native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

// In the page: open the message, report what the blocked view holds, allow images, report again.
async function drive(t) {
  ;(await t.until(() => document.querySelector('.row'))).click()
  await t.until(() => document.body.textContent.includes('Obrázky zo siete sú zablokované'))
  const host = await t.until(() => document.querySelector('.reader-mail'))
  const active = async () => (await t.frame(host, [['active_content']]))?.[0]
  await t.until(async () => (await t.frame(host, [['has', '.v']]))?.[0])
  await t.rest()
  await t.beacon('blocked', await active())
  ;(await t.until(() => t.button('Zobraziť obrázky'))).click()
  ;(await t.until(() => t.button('Načítať aj tak'))).click()
  // The view is loaded again under the policy that allows plain http, then filled.
  await t.until(async () => {
    const [url, filled] = (await t.frame(host, [['url'], ['has', '.v']])) ?? []
    return /\/mail-view\/http\/relay$/.test(url ?? '') && filled
  })
  await t.rest()
  await t.beacon('allowed', await active())
}

const missing = native_window_missing()

describe('remote content vectors in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const { row, detail } = vector_message(H)
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|9': detail } }
    const script = native_page_script(data, `http://${H}`, drive)
    run = await run_in_native_window(script, 400, { frames: frame_probe({ active_content: `() => (${active_content})(document.body)` }) })
  })
  after(async () => {
    await images?.stop()
  })

  it('the page ran to its end', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
  })

  it('loads nothing while blocked, and the view holds no active content', () => {
    const until = images.hits.indexOf('/report/blocked')
    assert.ok(until >= 0, 'the blocked view was reported')
    assert.deepEqual(images.hits.slice(0, until), [])
    assert.deepEqual(images.reports['/report/blocked'], NO_ACTIVE_CONTENT)
  })

  it('the same style vectors load once allowed; the active elements never do', () => {
    // A cursor is fetched only under a real pointer. A scheme-relative URL resolves against the
    // window's own tarvion:// page here, so it never was a remote load in this window.
    const want = STYLE_VECTORS.map(([p]) => p).filter((p) => p !== '/cursor' && p !== '/schemeless')
    assert.deepEqual(want.filter((p) => !images.hits.includes(p)), [], 'every style vector is live')
    for (const p of ACTIVE_PATHS) assert.ok(!images.hits.includes(p), p)
    assert.deepEqual(images.reports['/report/allowed'], NO_ACTIVE_CONTENT)
  })
})
