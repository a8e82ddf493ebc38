// A long folder shown with threads (the default) holds a band of thread rows: End shows the
// oldest with one request, a thread is one row wherever the band stands (its older messages,
// spread over the folder, never show as rows of their own) and says its size as its page told
// it, and the rows far from the screen leave as the list is walked. On the stand-in, which
// answers by cursor and tells each row's thread.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { big_folder_options } from './big_folder.mjs'

const N = 300_000
/** Every third message is in a thread whose messages lie this many UIDs apart. */
const SPREAD = 3_000

describe('a long folder of threads held as a band', () => {
  let s, page
  const lists = () => s.target.calls.filter((c) => c.cmd === 'cached_headers' || c.cmd === 'load_older')
  before(async () => {
    s = await open_session(big_folder_options(N, {}, SPREAD))
    page = s.page
    await page.locator('.sidebar .side-item.folder').first().click()
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  /** The rows in the document: place, message (by its subject), thread size shown, in order. */
  const drawn = () =>
    page.locator('.list-scroll').evaluate((el) =>
      [...el.querySelectorAll('.row')].map((r) => ({
        at: Number(r.getAttribute('aria-posinset')),
        uid: Number(/\d+/.exec(r.querySelector('.subject').textContent)[0]),
        thr: Number(r.querySelector('.thr')?.textContent ?? 1),
      })),
    )
  const scroll_by = (px) =>
    page.locator('.list-scroll').evaluate(async (el, px) => {
      el.scrollTop += px
      for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r))
    }, px)
  /** A message of a thread shows only as the thread's row, at its newest (within SPREAD of the top). */
  const member = (uid) => uid % 3 === 0 && uid <= N - SPREAD
  const check = (rows) => {
    assert.deepEqual(rows.filter((r) => member(r.uid)), [], 'no older message of a thread has a row of its own')
    assert.equal(new Set(rows.map((r) => r.uid)).size, rows.length, 'no row twice')
    assert.deepEqual(rows.map((r) => r.at), rows.map((_, i) => rows[0].at + i), 'the rows drawn follow one another')
  }

  it('the newest thread rows tell the size of their whole thread', async () => {
    const rows = await drawn()
    check(rows)
    const thread = rows.find((r) => r.uid % 3 === 0)
    assert.ok(thread, 'a thread row at the top')
    // Its messages lie SPREAD apart down to the folder's oldest: not one more is held.
    assert.equal(thread.thr, Math.floor((thread.uid - 1) / SPREAD) + 1)
    assert.ok(lists().every((c) => c.cmd !== 'cached_headers' || c.args.threads === true), 'every page asked with threads')
  })

  it('End shows the oldest thread rows with one request and opens the oldest', async () => {
    await page.locator('.row').first().focus()
    const was = lists().length
    await page.keyboard.press('End')
    await page.locator('.row[aria-current="true"]').filter({ hasText: 'Faktúra č. 1 za' }).waitFor()
    const asked = lists().slice(was)
    assert.deepEqual(asked.map((c) => [c.cmd, c.args.oldest ?? false, c.args.threads ?? false]), [['cached_headers', true, true]])
    const rows = await drawn()
    check(rows)
    assert.equal(rows[rows.length - 1].uid, 1)
  })

  it('walked up and down again, the rows far from the screen leave and are asked for again', async () => {
    const first = async () => Math.min(...(await drawn()).map((r) => r.at))
    const end = (await drawn()).at(-1).at
    for (let i = 0; i < 400 && (await first()) > end - 1500; i++) {
      await scroll_by(-600)
      check(await drawn())
    }
    assert.ok((await first()) <= end - 1500, `the list reached row ${await first()}`)
    const was = lists().length
    for (let i = 0; i < 400 && (await drawn()).at(-1).uid !== 1; i++) {
      await scroll_by(600)
      check(await drawn())
    }
    assert.equal((await drawn()).at(-1).uid, 1)
    assert.ok(lists().slice(was).some((c) => typeof c.args.afterUid === 'number'), 'the rows below were asked for again')
    assert.ok((await page.locator('.row').count()) < 60, 'only the rows near the screen are in the document')
  })
})
