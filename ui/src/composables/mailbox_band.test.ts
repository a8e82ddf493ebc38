// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest'
import { watch } from 'vue'
import { deferred, folder_answers, settle } from './fake_bridge'
import { JUMP_PAGE } from './mailbox_band'
import { UID_END } from '../lib/list_band'
import { mailbox_fixture } from './mailbox_fixture'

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
    for (let i = 0; i < 8; i++) {
      const n = mb.rows.value.length
      mb.near(n - 20, n, mb.gapAbove.value + n - 15, 10)
      await settle()
    }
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
    const n = mb.rows.value.length
    mb.near(n - 20, n, mb.gapAbove.value + n - 15, 10)
    await settle()
    expect(mb.rows.value.length).toBe(held + 200)
  })

  it('j and k from an open message whose row left the band open the rows beside it in the folder', async () => {
    const mb = await opened()
    mb.openMessage(mb.rows.value[5])
    // The reader shows it.
    expect(mb.openRow.value?.uid).toBe(N - 5)
    // The screen walks far below: the open row leaves the band, the message stays open.
    for (let i = 0; i < 8; i++) {
      const n = mb.rows.value.length
      mb.near(n - 20, n, mb.gapAbove.value + n - 15, 10)
      await settle()
    }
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
      for (let i = 0; i < 8; i++) {
        const n = mb.rows.value.length
        mb.near(n - 20, n, mb.gapAbove.value + n - 15, 10)
        await settle()
      }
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

  it('threads shown: the rows walked stay held and no gap is shown', async () => {
    f.fake.answers.get_profile = { appearance: { threads: true } }
    f.fake.answers.load_older = f.fake.answers.cached_headers
    const mb = await opened()
    expect(mb.banded.value).toBe(false)
    for (let i = 0; i < 6; i++) {
      const n = mb.rows.value.length
      mb.near(n - 20, n, n - 15, 10)
      await mb.scrolledToEnd()
      await settle()
    }
    expect(mb.rows.value.length).toBe(100 + 6 * 200)
    // As before: the older pages come by "load older", none of the band's own.
    expect(lists().filter(([, a]) => a.afterUid !== undefined).every(([c]) => c === 'load_older')).toBe(true)
  })
})
