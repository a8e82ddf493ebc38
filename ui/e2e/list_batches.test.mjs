// The list's first answer is one screen of rows, the rest of the page follows once that is
// painted, and nothing is lost on the way: offline at the start, the cached page still comes
// whole; scrolling to the end shows every row once, in order; the keys walk the list with the
// open row kept on the screen; shift-picking takes a range; older mail adds to the end.
// On the stand-in, whose lists answer as many rows as they are asked for.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, record_toasts, wait_toast } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

const base = Date.parse('2026-12-01T12:00:00Z')
const ROWS = Array.from({ length: 250 }, (_, i) => ({
  account_id: 'a1', folder: 'INBOX', uid: 1000 - i, subject: `Správa ${String(i).padStart(3, '0')}`,
  from_name: `Odosielateľ ${i % 7}`, from_email: `o${i % 7}@firma.example`, date: new Date(base - i * 3600_000).toISOString(),
  seen: i % 4 !== 0, flagged: false, snippet: i % 3 ? 'Krátky úryvok správy.' : '', size: 1000, has_attachments: false,
  message_id: `<m${i}@firma.example>`, thread_id: '',
}))
const subjects = (n) => ROWS.slice(0, n).map((r) => r.subject)

describe('the list in batches', () => {
  let s, page
  let online = false
  const calls = (cmd) => s.target.calls.filter((c) => c.cmd === cmd)
  const offline = () => {
    throw 'Server neodpovedá.'
  }
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: ROWS,
      // The failed sync's toast comes with the first load, before any test runs.
      onPage: record_toasts,
      commands: {
        get_profile: () => ({
          version: 1, appearance: { theme: 'light', threads: false }, groups: [], account_groups: {}, snoozes: [],
          kabrix: { url: '' }, ai: { enabled: false },
        }),
        list_folders: () => ({ folders: [{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: ROWS.length }], offline: null }),
        // Below the cursor's row, as the back end pages all inboxes (one account: its UIDs are unique).
        cached_all: (a) => ROWS.filter((r) => a.afterUid === undefined || r.uid < a.afterUid).slice(0, a.limit),
        sync_all_inboxes: (a) => (online ? { rows: ROWS.slice(0, a.limit), zlyhania: [] } : offline()),
        get_message: (a) => {
          const r = ROWS.find((x) => x.uid === a.uid)
          return { uid: r.uid, subject: r.subject, from: r.from_email, to: ACCOUNT.email, cc: '', date: r.date, html: '<p>Dobrý deň.</p>', text: null, message_id: r.message_id, in_reply_to: '', receipt_to: '', attachments: [] }
        },
      },
    })
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  /** Scrolls the list from its top to its end and answers the subjects seen, in order. */
  async function scroll_through() {
    const seen = []
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = 0))
    for (let i = 0; i < 400; i++) {
      const [got, end] = await page.locator('.list-scroll').evaluate(async (el) => {
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
        const box = el.getBoundingClientRect()
        const onScreen = [...el.querySelectorAll('.row')].filter((r) => {
          const b = r.getBoundingClientRect()
          return b.bottom > box.top && b.top < box.bottom
        })
        const subjects = onScreen.map((r) => r.querySelector('.subject').textContent)
        const atEnd = el.scrollTop + el.clientHeight >= el.scrollHeight - 1
        el.scrollTop += el.clientHeight / 2
        return [subjects, atEnd]
      })
      assert.equal(new Set(got).size, got.length, `a row twice on one screen: ${got.join(', ')}`)
      for (const t of got) if (!seen.includes(t)) seen.push(t)
      if (end) break
    }
    return seen
  }

  it('asks first for one screen of rows, and that screen is full', async () => {
    const first = calls('cached_all')[0].args
    assert.equal(first.flaggedOnly, false)
    const onScreen = await page.locator('.list-scroll').evaluate((el) => {
      const box = el.getBoundingClientRect()
      return [...el.querySelectorAll('.row')].filter((r) => r.getBoundingClientRect().top < box.bottom).length
    })
    assert.ok(first.limit >= onScreen && first.limit <= 30, `first asked ${first.limit}, ${onScreen} rows on the screen`)
  })

  it('offline, the rest of the cached page follows, and scrolling to the end shows each of its rows once', async () => {
    await wait_toast(page, 'Synchronizácia: Server neodpovedá.')
    assert.deepEqual(calls('cached_all').map((c) => c.args.limit).slice(1), [100])
    assert.deepEqual(await scroll_through(), subjects(100))
  })

  it('the keys walk the list with the open row on the screen, and shift-picking takes a range', async () => {
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = 0))
    await page.locator('.row').first().click()
    await page.locator('.reader-subject').filter({ hasText: ROWS[0].subject }).waitFor()
    await page.locator('.reader-subject').click()
    for (let i = 0; i < 40; i++) await page.keyboard.press('j')
    await page.locator('.reader-subject').filter({ hasText: ROWS[40].subject }).waitFor()
    const active = page.locator('.row.active')
    assert.equal(await active.locator('.subject').textContent(), ROWS[40].subject)
    assert.ok(await active.isVisible())
    // The list scrolls the open row in on a later frame, which on a busy machine can come well
    // after the reader shows the message.
    const inView = await page
      .waitForFunction(() => {
        const el = document.querySelector('.list-scroll')
        const row = el?.querySelector('.row.active')
        if (!row) return false
        const box = el.getBoundingClientRect()
        const b = row.getBoundingClientRect()
        return b.top >= box.top - 1 && b.bottom <= box.bottom + 1
      })
      .then(() => true, () => false)
    assert.ok(inView, 'the open row is scrolled into the list')
    await page.keyboard.press('k')
    await page.locator('.reader-subject').filter({ hasText: ROWS[39].subject }).waitFor()

    await page.keyboard.press('Escape')
    await page.locator('.row').filter({ hasText: ROWS[39].subject }).locator('.pick').click()
    await page.locator('.row').filter({ hasText: ROWS[45].subject }).locator('.pick').click({ modifiers: ['Shift'] })
    await page.locator('.bulk-count').filter({ hasText: '7' }).waitFor()
    await page.keyboard.press('Escape')
    await page.locator('.bulk-bar').waitFor({ state: 'detached' })
  })

  it('older mail adds to the end, and every row of it is there', async () => {
    online = true
    const more = page.getByRole('button', { name: 'Načítať staršie správy' })
    await more.click()
    // The button goes once the list holds every row the folders count. The list's height is no
    // sign of the answer: scrolling the button in measures rows whose heights were estimated.
    await more.waitFor({ state: 'detached' })
    assert.ok(calls('sync_all_inboxes').some((c) => c.args.limit === 300), 'older mail asked for a page of 300')
    assert.deepEqual(await scroll_through(), subjects(250))
  })
})
