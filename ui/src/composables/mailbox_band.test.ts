// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest'
import { watch } from 'vue'
import { deferred, folder_answers, listing, settle, summary, thread_folder_answers } from './fake_bridge'
import { JUMP_PAGE } from './mailbox_band'
import { UID_END } from '../lib/list_band'
import { INBOX, mailbox_fixture } from './mailbox_fixture'
import { message_key, row_unseen, thread_size } from '../lib/mail_list'
import { delete_count_text } from '../lib/reader'
import type { ListRow } from '../lib/types'
import { useBulk } from '../views/mail/bulk'
import { useThread } from '../views/mail/thread'

const N = 5_000
const INBOX_VIEW = { account: 'a1', folder: 'INBOX' }

describe('a folder held as a band', () => {
  let f: ReturnType<typeof mailbox_fixture>
  beforeEach(() => {
    f = mailbox_fixture()
    Object.assign(f.fake.answers, folder_answers(N), { get_profile: { appearance: { threads: false } } })
  })
  /** The mailbox with the folder open, its sync answered, the band counted. */
  async function opened() {
    const mb = f.mailbox()
    await mb.load()
    f.fake.answers.sync_folder = (a: Record<string, unknown>) => (f.fake.answers.cached_headers as (a: unknown) => unknown)({ limit: a.limit })
    await mb.openView(INBOX_VIEW)
    await settle()
    return mb
  }
  /** The screen taken `times` times to the band's last rows, each time waiting for what it asks. */
  async function walkDown(mb: Awaited<ReturnType<typeof opened>>, times = 1) {
    for (let i = 0; i < times; i++) {
      const n = mb.rows.value.length
      mb.near(n - 20, n, mb.gapAbove.value + n - 15, 10)
      await settle()
    }
  }
  const uids = (mb: Awaited<ReturnType<typeof opened>>) => [mb.rows.value[0]?.uid, mb.rows.value[mb.rows.value.length - 1]?.uid]
  const lists = () => f.fake.calls.filter(([c]) => c === 'cached_headers' || c === 'load_older')

  it('End shows the oldest page with one request and opens its last row; Home the newest', async () => {
    const mb = await opened()
    expect(mb.gapBelow.value).toBe(N - mb.rows.value.length)
    const was = lists().length
    await mb.jump('oldest')
    expect(lists().slice(was).map(([, a]) => a.oldest)).toEqual([true])
    expect(uids(mb)).toEqual([JUMP_PAGE, 1])
    expect([mb.gapAbove.value, mb.gapBelow.value, mb.listSize.value]).toEqual([N - JUMP_PAGE, 0, N])
    expect(mb.openKey.value).toBe('a1|INBOX|1')
    expect(mb.position.value.text).toBe(`${N}/${N}`)
    await mb.jump('newest')
    expect(uids(mb)).toEqual([N, N - JUMP_PAGE + 1])
    expect([mb.gapAbove.value, mb.gapBelow.value]).toEqual([0, N - JUMP_PAGE])
  })

  it('a page answered after the band moved is dropped, and the next is asked from where it is', async () => {
    const mb = await opened()
    const late = deferred<unknown>()
    const plain = f.fake.answers.cached_headers as (a: Record<string, unknown>) => unknown
    f.fake.answers.cached_headers = (a) => (typeof a.afterUid === 'number' ? late.promise.then(() => plain(a)) : plain(a))
    mb.near(80, 100, 85, 10)
    await settle()
    // A sync answers meanwhile with the newest rows, other objects: the band's edge moved.
    await mb.refresh()
    const synced = mb.rows.value
    late.resolve(null)
    await settle()
    expect(mb.rows.value).toBe(synced)
    expect(mb.gapBelow.value).toBe(N - synced.length)
    f.fake.answers.cached_headers = plain
    mb.near(80, 100, 85, 10)
    await settle()
    const asked = lists().filter(([, a]) => typeof a.afterUid === 'number')
    expect(asked.map(([, a]) => a.afterUid)).toEqual([N - 99, N - 99])
    expect(uids(mb)).toEqual([N, N - 299])
  })

  it('a screen that moved on while a page was on its way is followed once the page lands', async () => {
    const mb = await opened()
    const late = deferred<unknown>()
    const plain = f.fake.answers.cached_headers as (a: Record<string, unknown>) => unknown
    let held = true
    f.fake.answers.cached_headers = (a) => (held && typeof a.afterUid === 'number' ? late.promise.then(() => plain(a)) : plain(a))
    mb.near(80, 100, 85, 10)
    await settle()
    // The wheel goes on past what that page brings: the list tells where it is, and stops.
    mb.near(100, 100, 450, 10)
    held = false
    late.resolve(null)
    await settle()
    await settle()
    await settle()
    const [above, n] = [mb.gapAbove.value, mb.rows.value.length]
    expect(above <= 450 && 460 <= above + n).toBe(true)
    expect(above + n + mb.gapBelow.value).toBe(N)
  })

  it('a jump to an end is not undone by where the list was told to be before the jump moved it', async () => {
    const mb = await opened()
    const late = deferred<unknown>()
    const plain = f.fake.answers.cached_headers as (a: Record<string, unknown>) => unknown
    f.fake.answers.cached_headers = (a) => (a.oldest === true ? late.promise.then(() => plain(a)) : plain(a))
    // The list tells its screen's place as soon as the rows change (the trip not yet ended),
    // before it scrolls to the row opened: still at the top.
    let told = false
    const stop = watch(mb.rows, (rows) => {
      if (told || rows[rows.length - 1]?.uid !== 1) return
      told = true
      mb.near(0, 20, 0, 10)
    })
    const jumped = mb.jump('oldest')
    await settle()
    late.resolve(null)
    await jumped
    stop()
    expect(told).toBe(true)
    await settle()
    await settle()
    expect(uids(mb)).toEqual([JUMP_PAGE, 1])
  })

  /**
   * The list tells where it is, as MessageList does: the screen at the folder's row `at`, and a
   * screen above and below it in the document.
   */
  function shown_at(mb: Awaited<ReturnType<typeof opened>>, at: number, screen = 10) {
    const n = mb.rows.value.length
    const top = at - mb.gapAbove.value
    mb.near(Math.max(0, Math.min(n, top - screen)), Math.max(0, Math.min(n, top + 2 * screen)), at, screen)
  }

  it('a screen dragged into the middle asks for its page, and for the one above only once it moves toward it', async () => {
    const mb = await opened()
    const was = lists().length
    shown_at(mb, N / 2)
    await settle()
    // Landed, the list tells its place again; the screen has not moved.
    shown_at(mb, N / 2)
    await settle()
    await settle()
    const asked = () => lists().slice(was).map(([, a]) => (a.afterUid === UID_END ? 'date' : typeof a.beforeUid === 'number' ? 'above' : 'below'))
    expect(asked()).toEqual(['date'])
    const held = mb.rows.value.map((r) => r.uid)
    // The screen's rows and the document's around them are held, each at its place.
    for (const at of [N / 2 - 10, N / 2, N / 2 + 19]) expect(held[at - mb.gapAbove.value]).toBe(N - at)
    // Scrolled up past the rows held above the screen: the page above comes.
    for (let at = N / 2; asked().length === 1 && at > N / 2 - 60; at -= 5) {
      shown_at(mb, at)
      await settle()
    }
    expect(asked()).toEqual(['date', 'above'])
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N)
  })

  it('a screen dragged to a place whose estimated date lies past the oldest row shows the oldest page', async () => {
    const mb = await opened()
    const plain = f.fake.answers.cached_headers as (a: Record<string, unknown>) => unknown
    // Dates as a real folder has them: the rate of the newest rows says nothing of the oldest.
    f.fake.answers.cached_headers = (a) => (a.afterUid === UID_END ? [] : plain(a))
    mb.near(0, 20, N / 2, 10)
    await settle()
    await settle()
    expect(mb.rows.value.length).toBeGreaterThan(0)
    expect(mb.rows.value[mb.rows.value.length - 1].uid).toBe(1)
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N)
  })

  it('rows far from the screen go, and come back by cursor; none go while a row is picked', async () => {
    const mb = await opened()
    await walkDown(mb, 8)
    expect(mb.gapAbove.value).toBeGreaterThan(0)
    expect(mb.rows.value.length).toBeLessThanOrEqual(400 + 200 + 200 + 20)
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N)
    // Back up: the page above the band's first row.
    const first = mb.rows.value[0].uid
    mb.near(0, 20, mb.gapAbove.value, 10)
    await settle()
    expect(mb.rows.value[0].uid).toBe(first + 200)
    // A picked row: walking on lets none go.
    mb.onPick(`a1|INBOX|${mb.rows.value[5].uid}`, false)
    const held = mb.rows.value.length
    await walkDown(mb)
    expect(mb.rows.value.length).toBe(held + 200)
  })

  it('j and k from an open message whose row left the band open the rows beside it in the folder', async () => {
    const mb = await opened()
    mb.openMessage(mb.rows.value[5])
    // The reader shows it.
    expect(mb.openRow.value?.uid).toBe(N - 5)
    // The screen walks far below: the open row leaves the band, the message stays open.
    await walkDown(mb, 8)
    expect(mb.rows.value.some((r) => r.uid === N - 5)).toBe(false)
    expect(mb.position.value.text).toBe(`6/${N}`)
    // [key, the message opened, its place]
    const steps: [number, number, string][] = [[1, N - 6, `7/${N}`], [-1, N - 5, `6/${N}`], [-1, N - 4, `5/${N}`]]
    for (const [delta, uid, place] of steps) {
      await mb.step(delta)
      expect(mb.openKey.value).toBe(`a1|INBOX|${uid}`)
      expect(mb.position.value.text).toBe(place)
      expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N)
    }
  })

  it.each([
    // [the case, how the open row leaves the band, the key pressed, the place of the message
    //  it opens then, and of the rows held: the first, the gap below]
    ['the band far below the open row', 'walk', 1, 10, [10, null]],
    ['the band back at the top, the oldest row open', 'oldest', -1, N + 2, [null, 1]],
  ] as const)('new mail above moves the kept place of an open message not held: %s', async (_, away, delta, place, [first, left]) => {
    const mb = await opened()
    if (away === 'walk') {
      mb.openMessage(mb.rows.value[5])
      // The reader shows it.
      expect(mb.openRow.value?.uid).toBe(N - 5)
      await walkDown(mb, 8)
    } else {
      await mb.jump('oldest')
      expect(mb.openRow.value?.uid).toBe(1)
      // The bar taken back to the top: the newest page, the oldest row still open.
      mb.near(0, 20, 0, 10)
      await settle()
      await settle()
      expect(mb.gapAbove.value).toBe(0)
    }
    const open = mb.openKey.value
    expect(mb.rows.value.some((r) => `a1|INBOX|${r.uid}` === open)).toBe(false)
    const was = mb.position.value.i
    // Three messages arrive, newer than every row: each row of the folder is three further down.
    Object.assign(f.fake.answers, folder_answers(N + 3))
    await mb.refresh()
    await settle()
    expect(mb.openKey.value).toBe(open)
    expect(mb.position.value.text).toBe(`${was + 4}/${N + 3}`)
    await mb.step(delta)
    expect(mb.position.value.text).toBe(`${place}/${N + 3}`)
    if (first !== null) expect(mb.gapAbove.value).toBe(first - 1)
    if (left !== null) expect(mb.gapBelow.value).toBe(left)
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N + 3)
  })

  // The user deletes rows the band holds while the open message's row is not held: its place
  // moves up only for the rows that lay above it.
  it.each([
    ['the band far below the open row', 'below', 0],
    ['the band back at the top, a row far below it open', 'top', 2],
  ] as const)('rows the user takes out move the kept place of an open message not held: %s', async (_, band, up) => {
    const mb = await opened()
    await walkDown(mb, band === 'below' ? 0 : 8)
    mb.openMessage(mb.rows.value[band === 'below' ? 5 : mb.rows.value.length - 30])
    const place = mb.position.value.i + 1
    // The reader shows it.
    expect(mb.openRow.value).toBeTruthy()
    if (band === 'below') await walkDown(mb, 8)
    else {
      // The bar taken back to the top: the newest page.
      mb.near(0, 20, 0, 10)
      await settle()
      await settle()
      expect(mb.gapAbove.value).toBe(0)
    }
    const open = mb.openKey.value
    expect(mb.rows.value.some((r) => message_key(r) === open)).toBe(false)
    // Taken out and put back (a move waiting for its undo, then "Späť"): the place is as it was.
    const rows = mb.rows.value
    mb.takeOut(new Set([message_key(rows[3])]))
    expect(mb.position.value.text).toBe(`${place - up / 2}/${N - 1}`)
    mb.setRows(rows)
    expect(mb.position.value.text).toBe(`${place}/${N}`)
    f.fake.answers.bulk = (a: Record<string, unknown>) => (a.refs as unknown[]).length
    const b = useBulk(mb, { toast: () => {}, confirm: (c) => c.run(), title: () => 'INBOX' })
    await b.runBulk('delete', [mb.rows.value[3], mb.rows.value[4]], true)
    await settle()
    expect([mb.openKey.value, mb.position.value.text]).toEqual([open, `${place - up}/${N - 2}`])
    // A press of k opens the row above it in the folder, the band placed by that place.
    await mb.step(-1)
    expect(mb.position.value.text).toBe(`${place - up - 1}/${N - 2}`)
    expect(mb.gapAbove.value + mb.rows.value.length + mb.gapBelow.value).toBe(N - 2)
  })

  it('a sync while the band is far from the top keeps it there and counts the new mail above it', async () => {
    const mb = await opened()
    await mb.jump('oldest')
    const was = [...mb.rows.value]
    Object.assign(f.fake.answers, { cached_count: { count: N + 3 } })
    await mb.refresh()
    expect(mb.rows.value).toEqual(was)
    expect([mb.gapAbove.value, mb.listSize.value]).toEqual([N - JUMP_PAGE + 3, N + 3])
    expect(mb.openKey.value).toBe('a1|INBOX|1')
  })

  it('every row held gone (moved away), the folder shows its newest rather than an empty list', async () => {
    const mb = await opened()
    await mb.jump('oldest')
    mb.removeRows(new Set(mb.rows.value.map((r) => `a1|INBOX|${r.uid}`)), false)
    await settle()
    await settle()
    expect(uids(mb)).toEqual([N, N - JUMP_PAGE + 1])
    expect(mb.gapAbove.value).toBe(0)
  })
})

describe('a folder of threads held as a band', () => {
  const T = 5_000
  let f: ReturnType<typeof mailbox_fixture>
  let folder: ReturnType<typeof thread_folder_answers>
  beforeEach(() => {
    f = mailbox_fixture()
    folder = thread_folder_answers(T)
    Object.assign(f.fake.answers, folder, {
      get_profile: { appearance: { threads: true } },
      list_folders: listing([{ ...INBOX, total: T }]),
      bulk: (a: Record<string, unknown>) => (a.refs as unknown[]).length,
    })
  })
  async function opened() {
    const mb = f.mailbox()
    await mb.load()
    await mb.openView(INBOX_VIEW)
    await settle()
    return mb
  }
  type Mb = Awaited<ReturnType<typeof opened>>
  /** The folder's thread rows, newest first: a thread stands at its newest message. */
  const thread_rows = () =>
    Array.from({ length: T }, (_, i) => T - i).filter((u) => !folder.thread_of(u) || folder.members(folder.thread_of(u))[0] === u)
  const size_of = (uid: number) => (folder.thread_of(uid) ? folder.members(folder.thread_of(uid)).length : 1)
  const unseen_of = (uid: number) => (folder.thread_of(uid) ? folder.members(folder.thread_of(uid)) : [uid]).some((u) => !folder.seen(u))
  /** Each thread shown once among the rows shown. */
  function once(mb: Mb) {
    const keys = mb.shown.value.map((r) => r.thread_id || `#${r.uid}`)
    expect(new Set(keys).size).toBe(keys.length)
  }
  const pages = () => f.fake.calls.filter(([c]) => c === 'cached_headers')

  it('walked down to the end and back up, each thread shows once at its newest with the size and unread state its facts tell, and rows go', async () => {
    const mb = await opened()
    expect(mb.banded.value).toBe(true)
    const met = new Map<number, ListRow>()
    let most = 0
    const look = () => {
      once(mb)
      for (const r of mb.shown.value) met.set(r.uid, r)
      most = Math.max(most, mb.rows.value.length)
    }
    for (let i = 0; i < 200 && mb.gapBelow.value > 0; i++) {
      const n = mb.shown.value.length
      mb.near(n - 20, n, mb.gapAbove.value + n - 10, 10)
      await settle()
      look()
    }
    expect(mb.gapBelow.value).toBe(0)
    const all = thread_rows()
    expect([...met.keys()]).toEqual(all)
    // At the end the gaps are what the band let go: the size is the folder's thread rows.
    expect(mb.listSize.value).toBe(all.length)
    expect(most).toBeLessThan(1_000)
    expect([...met].filter(([u, r]) => thread_size(r) !== size_of(u) || row_unseen(r) !== unseen_of(u))).toEqual([])
    for (let i = 0; i < 200 && mb.gapAbove.value > 0; i++) {
      mb.near(0, 20, mb.gapAbove.value, 10)
      await settle()
      look()
    }
    expect([mb.gapAbove.value, mb.shown.value[0]?.uid]).toEqual([0, T])
    expect(mb.listSize.value).toBe(all.length)
    expect(pages().every(([, a]) => a.threads === true)).toBe(true)
  })

  it('End shows the oldest thread rows with one request, Home the newest', async () => {
    const mb = await opened()
    const was = pages().length
    await mb.jump('oldest')
    expect(pages().slice(was).map(([, a]) => [a.oldest, a.threads])).toEqual([[true, true]])
    const all = thread_rows()
    const last = mb.shown.value.map((r) => r.uid)
    expect(last).toEqual(all.slice(all.length - last.length))
    expect(mb.gapBelow.value).toBe(0)
    expect(mb.openKey.value).toBe(`a1|INBOX|${all[all.length - 1]}`)
    once(mb)
    await mb.jump('newest')
    expect(mb.shown.value.map((r) => r.uid)).toEqual(all.slice(0, mb.shown.value.length))
    expect(mb.gapAbove.value).toBe(0)
  })

  it('new mail of a thread shown lower moves the thread to the top once, its size grown, and a page landing late adds no thread twice', async () => {
    const mb = await opened()
    for (let i = 0; i < 2; i++) {
      const n = mb.shown.value.length
      mb.near(n - 20, n, n - 10, 10)
      await settle()
    }
    // A thread held low in the band, whose newest message gets a reply.
    const low = mb.shown.value.slice(150).find((r) => r.thread_id)!
    const reply = summary(T + 1, { thread_id: low.thread_id, seen: false })
    const late = deferred<unknown>()
    const pageAt = folder.cached_headers
    f.fake.answers.cached_headers = (a) => (typeof a.afterUid === 'number' ? late.promise.then(() => pageAt(a)) : pageAt(a))
    const n = mb.shown.value.length
    mb.near(n - 20, n, n - 10, 10)
    await settle()
    const had = size_of(low.uid)
    folder.arrive(reply)
    await mb.refresh()
    late.resolve(null)
    await settle()
    once(mb)
    const top = mb.shown.value[0]
    expect([top.uid, thread_size(top), row_unseen(top)]).toEqual([T + 1, had + 1, true])
    expect(mb.shown.value.filter((r) => r.thread_id === low.thread_id)).toHaveLength(1)
    expect(mb.shown.value.length).toBeGreaterThan(n)
  })

  // Another client changes messages of a thread whose row the sync brings, older members none
  // of the sync's rows: the thread row tells the thread as the folder has it now.
  it.each([
    ['marks an older message unread', false, (members: number[]) => folder.mark(false, members[members.length - 1])],
    ['reads the whole thread', true, (members: number[]) => folder.mark(true, ...members)],
    ['expunges the oldest message', false, (members: number[]) => folder.expunge(members[members.length - 1])],
    ['expunges an older unread message', true, (members: number[]) => folder.expunge(...members.slice(1))],
  ] as const)('another client %s of a thread shown at the top: after a sync its row tells it', async (_, unseen, change) => {
    const mb = await opened()
    const r = mb.shown.value.find((x) => thread_size(x) > 3 && row_unseen(x) === unseen)!
    const members = folder.members(r.thread_id)
    const synced = f.fake.calls.filter(([c]) => c === 'sync_folder').length
    change(members)
    await mb.refresh()
    await settle()
    expect(f.fake.calls.filter(([c]) => c === 'sync_folder').length).toBe(synced + 1)
    const now = mb.shown.value.find((x) => x.uid === r.uid)!
    expect([thread_size(now), row_unseen(now)]).toEqual([size_of(r.uid), unseen_of(r.uid)])
  })

  it('past the cache\'s end, older mail from the server ends the button once the cache holds the whole folder', async () => {
    const older = Array.from({ length: 50 }, (_, k) => summary(T + 1 + k, { date: new Date(Date.UTC(2000, 0, 1) - k * 86_400_000).toISOString() }))
    let cached = T
    Object.assign(f.fake.answers, {
      list_folders: listing([{ ...INBOX, total: T + older.length }]),
      cached_count: () => ({ count: cached }),
      load_older: () => ((cached = T + older.length), older),
    })
    const mb = await opened()
    await mb.jump('oldest')
    expect([mb.gapBelow.value, mb.showMore.value]).toEqual([0, true])
    await mb.loadOlder()
    await settle()
    expect(mb.rows.value.slice(-older.length)).toEqual(older)
    expect(mb.showMore.value).toBe(false)
  })

  it('a message of its own read in place is no longer shown unread', async () => {
    const mb = await opened()
    const n = mb.shown.value.length
    mb.near(n - 20, n, n - 10, 10)
    await settle()
    // A row a page told of: the thread of one, unread.
    const r = mb.shown.value.find((x) => !x.seen && x.thread_count === 1)!
    mb.markSeenLocally(r)
    expect(row_unseen(mb.shown.value.find((x) => x.uid === r.uid)!)).toBe(false)
  })

  // The thread marked read or unread while an answer asked before it is on its way: the thread
  // row's unread mark stays as the user set it when that answer lands, as a message's does.
  it.each([
    ['a sync', 'sync_folder', (mb: Mb) => mb.refresh()],
    ["the band's newest page", 'cached_headers', (mb: Mb) => mb.jump('newest')],
  ] as const)('%s asked before a thread row is marked keeps the mark it got', async (_, cmd, ask) => {
    for (const [act, unseen] of [['seen', false], ['unseen', true]] as const) {
      const mb = await opened()
      const r = mb.shown.value.find((x) => thread_size(x) > 3 && row_unseen(x) !== unseen)!
      const b = useBulk(mb, { toast: () => {}, confirm: () => {}, title: () => 'INBOX' })
      const plain = f.fake.answers[cmd] as (a: Record<string, unknown>) => unknown
      const late = deferred<void>()
      // The server's answer as it was asked: the thread's members as they were then.
      f.fake.answers[cmd] = (a) => {
        const got = plain(a)
        return late.promise.then(() => got)
      }
      const landing = ask(mb)
      await settle()
      await b.runBulk(act, [r], true)
      expect(row_unseen(mb.shown.value.find((x) => x.uid === r.uid)!)).toBe(unseen)
      late.resolve()
      await landing
      await settle()
      f.fake.answers[cmd] = plain
      expect([act, row_unseen(mb.shown.value.find((x) => x.uid === r.uid)!)]).toEqual([act, unseen])
    }
  })

  it('an action, the count it tells and the reader\'s thread take every message of a thread row, held or not', async () => {
    const mb = await opened()
    const r = mb.shown.value.find((x) => thread_size(x) > 3)!
    const members = folder.members(r.thread_id)
    const asked: string[] = []
    const b = useBulk(mb, { toast: () => {}, confirm: (c) => (asked.push(c.text), c.run()), title: () => 'INBOX' })
    mb.onPick(message_key(r), false)
    await b.bulk('seen')
    const refs = () => f.fake.calls.filter(([c]) => c === 'bulk').map(([, a]) => (a.refs as { uid: number }[]).map((x) => x.uid))
    expect(refs()).toEqual([members])
    expect(row_unseen(mb.shown.value.find((x) => x.uid === r.uid)!)).toBe(false)
    await b.bulk('delete', [mb.shown.value.find((x) => x.uid === r.uid)!], false, true)
    await settle()
    expect(asked).toEqual([delete_count_text(members.length)])
    expect(refs()).toEqual([members, members])
    const t = useThread({ row: () => r, seen: () => {} })
    await settle()
    expect(t.thread.value.map((m) => m.uid)).toEqual(members.slice(1))
  })
})
