// A folder of many rows shown without threads holds a band of them: End shows the oldest rows
// with one request, scrolling back up fills the gap above them page by page, the rows far from
// the screen leave (asked for again when the screen comes back to them), and a picked row and
// the open message stay through all of it. On the stand-in, which answers by cursor.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { big_folder_options } from './big_folder.mjs'
import { default_profile } from './stub_server.mjs'

const N = 300_000

describe('a long folder held as a band', () => {
  let s, page
  const lists = () => s.target.calls.filter((c) => c.cmd === 'cached_headers' || c.cmd === 'load_older')
  before(async () => {
    const profile = default_profile()
    profile.appearance.threads = false
    s = await open_session(big_folder_options(N, { get_profile: () => profile }))
    page = s.page
    await page.locator('.sidebar .side-item.folder').first().click()
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  /** The rows drawn: their places in the folder, the folder's size they tell, the focused one. */
  const drawn = () =>
    page.locator('.list-scroll').evaluate((el) => {
      const rows = [...el.querySelectorAll('.row')]
      return {
        at: rows.map((r) => Number(r.getAttribute('aria-posinset'))),
        sizes: [...new Set(rows.map((r) => r.getAttribute('aria-setsize')))],
        focused: Number(document.activeElement?.getAttribute('aria-posinset') ?? 0),
      }
    })
  /** Scrolls the list by `px` and waits for two frames. */
  const scroll_by = (px) =>
    page.locator('.list-scroll').evaluate(async (el, px) => {
      el.scrollTop += px
      for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r))
    }, px)
  const first_drawn = async () => Math.min(...(await drawn()).at)

  it('End shows the oldest rows with one request and opens the oldest', async () => {
    await page.locator('.row').first().focus()
    const was = lists().length
    await page.keyboard.press('End')
    await page.locator(`.row[aria-posinset="${N}"]`).waitFor()
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-posinset') !== null)
    const asked = lists().slice(was)
    assert.deepEqual(asked.map((c) => [c.cmd, c.args.oldest ?? false]), [['cached_headers', true]], 'one request for the oldest page')
    const got = await drawn()
    assert.equal(got.focused, N, 'the oldest row has the focus')
    assert.deepEqual(got.sizes, [String(N)], 'every row tells the folder its size')
    assert.equal(await page.locator('.row[aria-current="true"] .subject').textContent(), 'Faktúra č. 1 za služby v decembri')
  })

  it('scrolled back up, the gap above fills page by page from the band edge', async () => {
    const was = lists().length
    for (let i = 0; i < 400 && (await first_drawn()) > N - 1200; i++) await scroll_by(-600)
    assert.ok((await first_drawn()) <= N - 1200, `the list reached row ${await first_drawn()}`)
    const asked = lists().slice(was)
    assert.ok(asked.length >= 5, `${asked.length} pages asked`)
    assert.ok(asked.every((c) => c.cmd === 'cached_headers' && typeof c.args.beforeUid === 'number'), 'every page was the one above the band')
    const got = await drawn()
    assert.deepEqual(got.at, got.at.map((_, i) => got.at[0] + i), 'the rows drawn follow one another')
  })

  it('rows far from the screen leave and are asked for again when it comes back to them', async () => {
    const was = lists().length
    // Back to the end: the oldest rows left the band on the way up, so they are asked for again.
    for (let i = 0; i < 400 && Math.max(...(await drawn()).at) < N; i++) await scroll_by(600)
    assert.equal(Math.max(...(await drawn()).at), N)
    const again = lists().slice(was)
    assert.ok(again.some((c) => typeof c.args.afterUid === 'number'), 'the rows below were asked for again')
    assert.ok((await page.locator('.row').count()) < 60, 'only the rows near the screen are in the document')
    // The open message, the oldest, left the band on the way up and is still the open row.
    assert.equal(await page.locator('.row[aria-current="true"]').getAttribute('aria-posinset'), String(N))
  })

  it('the bar dragged into the middle shows the rows there with one request, each telling its place', async () => {
    const was = lists().length
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight / 2))
    await page.waitForFunction((n) => [...document.querySelectorAll('.row')].some((r) => Math.abs(Number(r.getAttribute('aria-posinset')) - n / 2) < n / 10), N)
    const first = lists()[was]
    assert.equal(first.args.afterUid, 4294967295, 'the first request is the page at the estimated date')
    // The rows around the screen are drawn once it is painted; the page held covers them, so
    // nothing more is asked while the screen stays.
    await page.waitForTimeout(500)
    assert.equal(lists().length - was, 1, 'one request for the jump')
    const places = await page.locator('.row').evaluateAll((rows) =>
      rows.map((r) => [Number(r.getAttribute('aria-posinset')), Number(/\d+/.exec(r.querySelector('.subject').textContent)[0])]))
    for (const [at, uid] of places) assert.equal(uid, N - at + 1, `row ${at} shows message ${uid}`)
    // Back to the end for the next case.
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight))
    await page.locator(`.row[aria-posinset="${N}"]`).waitFor()
  })

  it('a picked row and the open message stay while the screen goes far from them and back', async () => {
    const row = page.locator(`.row[aria-posinset="${N - 3}"]`)
    await row.locator('.pick').click()
    await page.locator('.bulk-count').filter({ hasText: '1' }).waitFor()
    for (let i = 0; i < 100 && (await first_drawn()) > N - 2500; i++) await scroll_by(-1200)
    for (let i = 0; i < 200 && Math.max(...(await drawn()).at) < N; i++) await scroll_by(1200)
    assert.equal(await row.getAttribute('aria-pressed') ?? (await row.locator('.pick').getAttribute('aria-pressed')), 'true')
    assert.equal(await page.locator('.bulk-count').textContent().then((t) => /\d+/.exec(t)?.[0]), '1')
    // The open message (the oldest, opened by End) is still the open row.
    assert.equal(await page.locator('.row[aria-current="true"]').getAttribute('aria-posinset'), String(N))
  })
})
