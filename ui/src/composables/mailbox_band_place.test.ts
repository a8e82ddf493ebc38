// @vitest-environment jsdom
// The band's gaps after the folder changed under it: a sync tells where its changes lie beside
// the band's first and last rows, so rows another client removed or added inside or below the
// band move nothing above it, and new mail above it moves the gap above by as many rows.
import { describe, expect, it } from 'vitest'
import { settle, summary } from './fake_bridge'
import { mailbox_fixture } from './mailbox_fixture'
import { useBulk } from '../views/mail/bulk'
import { api } from '../lib/api'
import { make_inbox_check } from '../lib/background'
import { UID_END } from '../lib/list_band'
import { message_key } from '../lib/mail_list'
import type { PlaceChanges } from '../lib/inbox_sync'
import type { MessageSummary } from '../lib/types'

const N = 5_000
const INBOX_VIEW = { account: 'a1', folder: 'INBOX' }
type Args = Record<string, unknown>
type Key = { date: string; uid: number }
const above = (a: Key, b: Key) => a.date > b.date || (a.date === b.date && a.uid > b.uid)
const day = (d: number, hour = 0) => new Date(Date.UTC(2026, 0, d, hour)).toISOString()

/**
 * A cached folder whose rows a sync changes as `change` says, answering pages by cursor and,
 * for a sync asked beside a band's first and last rows, where the rows it wrote or dropped lie.
 */
function changing_folder(n: number) {
  let rows: MessageSummary[] = Array.from({ length: n }, (_, i) => summary(n - i))
  let change: (rows: MessageSummary[]) => MessageSummary[] = (r) => r
  let anew = false
  const sorted = (r: MessageSummary[]) => [...r].sort((a, b) => (above(a, b) ? -1 : above(b, a) ? 1 : 0))
  const facts = (m: MessageSummary) => ({ ...m, thread_newest: true, thread_count: 1, thread_unseen: !m.seen })
  const page = (a: Args) => {
    const limit = typeof a.limit === 'number' ? a.limit : 100
    let got: MessageSummary[]
    if (a.oldest === true) got = rows.slice(-limit)
    else if (typeof a.beforeUid === 'number') {
      const k = { date: String(a.beforeDate), uid: a.beforeUid }
      const i = rows.findIndex((m) => !above(m, k))
      const end = i < 0 ? rows.length : i
      got = rows.slice(Math.max(0, end - limit), end)
    } else if (typeof a.afterUid === 'number') {
      const k = { date: String(a.afterDate), uid: a.afterUid === UID_END ? Number.MAX_SAFE_INTEGER : a.afterUid }
      const from = rows.findIndex((m) => above(k, m))
      got = from < 0 ? [] : rows.slice(from, from + limit)
    } else got = rows.slice(0, limit)
    return a.threads === true ? got.map(facts) : got
  }
  /** A sync's change of the rows and, asked beside a band's first and last rows, where it lies. */
  const synced = (a: Args): { got: MessageSummary[]; place?: PlaceChanges } => {
    const before = new Set(rows.map((m) => m.uid))
    const before_rows = rows
    const next = sorted(change(rows))
    const after = new Set(next.map((m) => m.uid))
    const gone = rows.filter((m) => !after.has(m.uid))
    const added = next.filter((m) => !before.has(m.uid))
    rows = next
    change = (r) => r
    const made = anew
    anew = false
    const newest = rows.slice(0, typeof a.limit === 'number' ? a.limit : 100)
    const got = a.threads === true ? newest.map(facts) : newest
    if (typeof a.topUid !== 'number') return { got }
    const top = { date: String(a.topDate), uid: a.topUid }
    const low = { date: String(a.lowDate), uid: Number(a.lowUid) }
    const side = (m: MessageSummary) => (above(m, top) ? 'above' : above(low, m) ? 'below' : 'within')
    const place = { above: 0, within: 0, below: 0, flags: 0 }
    for (const m of added) place[side(m)]++
    for (const m of gone) place[side(m)]--
    const had = new Map(before_rows.map((m) => [m.uid, m]))
    for (const m of rows) {
      const b = had.get(m.uid)
      if (b && side(m) === 'within' && (b.seen !== m.seen || b.flagged !== m.flagged)) place.flags++
    }
    return { got, place: made ? { ...place, anew: true } : place }
  }
  return {
    answers: {
      cached_headers: page,
      cached_count: () => ({ count: rows.length }),
      sync_folder: (a: Args) => {
        const { got, place } = synced(a)
        return place ? { rows: got, place } : got
      },
      // The inbox check of every inbox: this folder is the one account's INBOX.
      sync_all_inboxes: (a: Args) => {
        const { got, place } = synced({ ...a, threads: false })
        return { rows: got, zlyhania: [], ...(place ? { place } : {}) }
      },
    },
    /** The next sync's change of the folder's rows. */
    next: (c: (rows: MessageSummary[]) => MessageSummary[]) => (change = c),
    /** The next sync finds the folder made anew: every row another message under its UID. */
    remake: () => {
      anew = true
      change = (r) => r.map((m) => ({ ...m, subject: `Nová ${m.uid}`, message_id: `<nova-${m.uid}@x>` }))
    },
    /** The cache drops these rows at once, as the user's own action on them makes it. */
    drop: (uids: Set<number>) => (rows = rows.filter((m) => !uids.has(m.uid))),
    count: () => rows.length,
    rows: () => rows,
  }
}

// Each change as another client makes it, beside the band's first and last rows held, and
// how many rows it puts above the band.
const CHANGES: [string, (r: MessageSummary[], first: MessageSummary, last: MessageSummary) => MessageSummary[], number][] = [
  ['three new messages arrive above', (r) => [summary(N + 1), summary(N + 2), summary(N + 3), ...r], 3],
  ['two rows above the band go', (r, first) => r.filter((m) => m.uid !== first.uid + 5 && m.uid !== first.uid + 6), -2],
  ['a row inside the band, below the screen, goes', (r, first) => r.filter((m) => m.uid !== first.uid - 40), 0],
  ['two rows below the band go', (r, _, last) => r.filter((m) => m.uid !== last.uid - 5 && m.uid !== last.uid - 6), 0],
  ['an old message is moved in below the band', (r, _, last) => [...r, summary(N + 10, { date: day(last.uid - 3, 5) })], 0],
  ['two new messages above, one row below goes', (r, _, last) => [summary(N + 1), summary(N + 2), ...r.filter((m) => m.uid !== last.uid - 5)], 2],
  ['a row of the band is read and another starred', (r, first) => r.map((m) => (m.uid === first.uid - 3 ? { ...m, seen: true } : m.uid === first.uid - 4 ? { ...m, flagged: true } : m)), 0],
]

describe.each([false, true])('with threads %s', (threads) => {
  /** The folder open with the screen dragged to its middle: the band is the page there. */
  async function deep(answers: Record<string, unknown> = {}) {
    const f = mailbox_fixture()
    const folder = changing_folder(N)
    Object.assign(f.fake.answers, folder.answers, { get_profile: { appearance: { threads } } }, answers)
    const mb = f.mailbox()
    await mb.load()
    await mb.openView(INBOX_VIEW)
    await settle()
    mb.near(0, 10, 2_500, 10)
    await settle()
    return { folder, mb }
  }

  // Found by the view's own sync, or by the background check of every inbox, which syncs the
  // INBOX the window shows deep: that is asked beside the band as the view's sync is, so the
  // band follows what it found, and the view's next sync finds nothing more to place.
  const SYNCS = ['the view\'s sync', 'the inbox check'] as const
  it.each(SYNCS.flatMap((by) => CHANGES.map(([what, change, put]) => [what, by, change, put] as const)))(
    '%s, found by %s: the gap above moves by the rows put above the band',
    async (_, by, change, put) => {
      const { folder, mb } = await deep()
      const held = mb.rows.value
      const gap = mb.gapAbove.value
      expect(gap).toBeGreaterThan(0)
      folder.next((r) => change(r, held[0], held[held.length - 1]))
      if (by === 'the inbox check') {
        const deps = { api, hasAccounts: () => true, syncing: () => false, got: mb.inboxChecked, ends: mb.inboxEnds }
        await make_inbox_check({ ...deps, asking: mb.asking, notify: async () => {} })()
      } else await mb.refresh()
      await settle()
      // Where a message stands in the folder's list, as the band places it.
      const place = (uid: number) => mb.gapAbove.value + mb.rows.value.findIndex((m) => m.uid === uid)
      // The band's first row moved by the rows put above it, and the screen's row with it.
      expect(place(held[0].uid) - gap).toBe(put)
      expect(place(held[2_500 - gap].uid)).toBe(2_500 + put)
      // The rows held are the folder's as it is now: none gone, each with its flags.
      const now = new Map(folder.rows().map((m) => [m.uid, m]))
      expect(mb.rows.value.filter((m) => now.get(m.uid)?.seen !== m.seen || now.get(m.uid)?.flagged !== m.flagged)).toEqual([])
      // Without threads the band's size is the folder's count.
      if (!threads) expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(folder.count())
      // The change is placed once: a sync after it finds nothing more.
      await mb.refresh()
      await settle()
      expect(place(held[2_500 - gap].uid)).toBe(2_500 + put)
    },
  )

  it('a folder made anew on the server while the band is deep: the band shows its messages now, where it was', async () => {
    const { folder, mb } = await deep()
    const uids = mb.rows.value.map((m) => m.uid)
    folder.remake()
    await mb.refresh()
    await settle()
    const held = mb.rows.value
    expect(held.filter((m) => !m.subject.startsWith('Nová'))).toEqual([])
    // The same place in the folder: the screen's rows are held again.
    expect(held.some((m) => uids.includes(m.uid))).toBe(true)
  })

  // The user's own action takes rows held in the band out of the folder: the band's count
  // follows at once, so the next sync finds no change to put above it.
  it.each([
    ['archives two rows', 'archive'],
    ['deletes two rows', 'delete'],
    ['marks two rows as spam', 'junk'],
    ['snoozes a row', 'snooze'],
  ] as const)('the user %s held in a deep band: the rows above it stay as many after the next sync', async (_, act) => {
    const { folder, mb } = await deep({
      bulk: (a: Args) => (folder.drop(new Set((a.refs as { uid: number }[]).map((r) => r.uid))), (a.refs as unknown[]).length),
    })
    const gap = mb.gapAbove.value
    const held = mb.rows.value
    const screen = held[2_500 - gap]
    const going = act === 'snooze' ? [held[3]] : [held[3], held[4]]
    if (act === 'snooze') {
      folder.drop(new Set([going[0].uid]))
      mb.onSnoozed(going[0])
    } else {
      const b = useBulk(mb, { toast: () => {}, confirm: (c) => c.run(), title: () => 'INBOX' })
      await b.runBulk(act, going, true)
    }
    await settle()
    const size = mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value
    await mb.refresh()
    await settle()
    const place = (uid: number) => mb.gapAbove.value + mb.rows.value.findIndex((m) => m.uid === uid)
    expect([mb.gapAbove.value, place(screen.uid)]).toEqual([gap, 2_500 - going.length])
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(size)
    if (!threads) expect(size).toBe(folder.count())
  })

  it('a row picked stays held when the sync changed rows of the band', async () => {
    const { folder, mb } = await deep()
    const picked = mb.rows.value[2]
    mb.onPick(message_key(picked), false)
    folder.next((r) => r.map((m) => (m.uid === picked.uid - 5 ? { ...m, seen: true } : m)))
    await mb.refresh()
    await settle()
    expect(mb.rows.value.find((m) => message_key(m) === message_key(picked))).toBe(picked)
  })
})
