// The open folder's list as a band (list_band.ts): once the folder's count of cached rows is
// known, the list holds the rows near its screen and the counts of those above and below it.
// Scrolling toward a gap asks for the page next to the band's edge; the folder's ends are one
// query away (Home and End, the scroll bar taken to either end); a screen dragged into the
// middle of a gap asks for the page at the date its place estimates; rows far from the screen
// go, unless a row is picked (the selection then acts on rows all held). The rows shown as
// they are held are a band; a search, a time filter or another order show the held rows as
// before and let none go. With threads the band holds each thread's newest row alone, which
// its page tells (with the thread's size and unread state in the folder): a thread is one row
// wherever the band stands, and the band's gaps count thread rows, estimated from the pages
// seen until an end is reached.

import { computed, nextTick, ref, watch, type ShallowRef } from 'vue'
import { api, type ListPlace } from '../lib/api'
import { UID_END, band_above, band_at, band_below, band_reach, band_size, band_trim, cursor_of, date_at, type Band } from '../lib/list_band'
import { lies_below, message_key, type View } from '../lib/mail_list'
import type { BandAsked, PlaceChanges } from '../lib/inbox_sync'
import type { BandEnds, ListCursor, MessageSummary } from '../lib/types'
import type { ListRows } from './mailbox_rows'

/** One page of the band: as many rows as a press of "Načítať staršie správy" brings. */
export const BAND_PAGE = 200
/**
 * The page a jump lands with, at least: a few screens of rows (the screen and the rows kept in
 * the document on either side), so the rows shown wait for no more; the pages beside it follow
 * as the list scrolls.
 */
export const JUMP_PAGE = 60

export interface BandParts {
  view: ShallowRef<View | null>
  list: ListRows
  /** Whether the list shows its rows as it holds them: only then are they a band. */
  plain: () => boolean
  /** Whether rows may go: none is picked. */
  mayLetGo: () => boolean
  /** Whether the list shows threads. */
  threads: () => boolean
}

const one_folder = (v: View | null): v is View => !!v && !v.folder.startsWith('__')

async function count_of(v: View): Promise<number | null> {
  try {
    const got = await api.cachedCount(v.account, v.folder)
    return typeof got?.count === 'number' ? got.count : null
  } catch {
    // A back end that cannot count keeps the list as it was: every row walked stays held.
    return null
  }
}

/** A thread's newest row as its page tells; a row told nothing of (a sync's) stands alone. */
const newest_of_thread = (m: MessageSummary & { thread_newest?: boolean }) => m.thread_newest !== false

/** The band without the rows, other than those of `page`, of the threads whose newest row `page` holds. */
function one_per_thread(b: Band<MessageSummary>, page: readonly MessageSummary[]): Band<MessageSummary> {
  const ids = new Set(page.filter((m) => m.thread_id).map((m) => `${m.account_id}|${m.thread_id}`))
  if (ids.size === 0) return b
  const mine = new Set(page.map(message_key))
  const rows = b.rows.filter((m) => !m.thread_id || mine.has(message_key(m)) || !ids.has(`${m.account_id}|${m.thread_id}`))
  return rows.length === b.rows.length ? b : { ...b, rows }
}

/**
 * A sync's answer with threads, the folder's newest messages each with its thread's facts in
 * the folder (as a page's): a thread's newest among them stands for the thread.
 */
const thread_rows = (got: readonly MessageSummary[]): MessageSummary[] => got.filter(newest_of_thread)

export function useListBand({ view, list, plain, mayLetGo, threads }: BandParts) {
  const above = ref(0)
  const below = ref(0)
  /** The open folder's count is known: its list is a band. */
  const counted = ref(false)
  /** The folder's count as last read (what tells whether the server has more, with threads). */
  const total = ref(0)
  /**
   * How many rows the folder gained above every row since the band began (new mail, less rows
   * gone, as the syncs' counts told): a place in the folder kept from before moves by as many.
   */
  const arrived = ref(0)
  const on = computed(() => counted.value && plain())
  /** The open folder's rows are each a thread's newest, told by pages asked with threads. */
  const threaded = () => threads() && one_folder(view.value)
  /**
   * The band decides the folder's pages and syncs: it is shown, or holds rows away from the
   * top, or holds threads (a sync's rows are made thread rows as it holds them).
   */
  const engaged = computed(() => on.value || (counted.value && (above.value > 0 || threaded()) && !list.showingFound()))
  // With threads: the messages of the pages the open list was read from and the thread rows
  // they held, whose ratio sizes the gaps; and how many messages the rows held span.
  let seen = { of: -1, messages: 0, rows: 0 }
  let spanned = 0
  /** How many thread rows `n` messages of the folder make, as the pages read so far tell. */
  const rowsOf = (n: number) => (threaded() && seen.messages > 0 ? Math.round((n * seen.rows) / seen.messages) : n)
  /** The least size of a gap whose end is not yet found: it is only estimated with threads. */
  const least = () => (threaded() ? 1 : 0)
  /** The rows below the band's held rows from the newest on, sized as rows of the count. */
  const restBelow = () =>
    threaded() ? (total.value > spanned ? Math.max(1, rowsOf(total.value - spanned)) : 0) : Math.max(0, total.value - list.rows.value.length)
  // Where the next page beside each edge begins: past the last message its page brought, a
  // thread's newest or not, while that edge is the row it was then.
  const edges: { above?: { row: MessageSummary; from: ListCursor }; below?: { row: MessageSummary; from: ListCursor } } = {}
  function edgeAfter(got: readonly MessageSummary[], side: 'above' | 'below' | 'both') {
    const rows = list.rows.value
    if (side !== 'below' && got.length > 0 && rows.length > 0) edges.above = { row: rows[0], from: cursor_of(got[0]) }
    if (side !== 'above' && got.length > 0 && rows.length > 0) edges.below = { row: rows[rows.length - 1], from: cursor_of(got[got.length - 1]) }
  }
  const edgeFrom = (side: 'above' | 'below', row: MessageSummary) => {
    const e = edges[side]
    return e && e.row === row ? e.from : cursor_of(row)
  }

  /** An answered page's rows the band holds: with threads, each thread's newest row alone. */
  function keep(got: MessageSummary[]): MessageSummary[] {
    if (!threaded()) return got
    if (seen.of !== list.current()) seen = { of: list.current(), messages: 0, rows: 0 }
    const kept = got.filter(newest_of_thread)
    seen.messages += got.length
    seen.rows += kept.length
    return kept
  }
  const take = (got: MessageSummary[], at: number) => list.present(keep(got), at)
  let asking: Promise<void> | null = null
  /** Where the list last said its screen is (the folder's row at its top, rows per screen). */
  let screenAt: { at: number; screen: number } | null = null
  /** The list moved, or its rows all went, while a trip was on its way: decide again once it lands. */
  let missed = false
  // Rows the list gained below while it was shown otherwise (older pages, as before) came out
  // of the gap below.
  watch(on, (now) => {
    if (now) below.value = threaded() ? (above.value > 0 ? Math.max(below.value, least()) : restBelow()) : Math.max(0, total.value - above.value - list.rows.value.length)
  })
  // Every row held went (moved away, all of them picked): the folder's rows beyond them are
  // still there, and its newest are shown rather than an empty folder.
  const emptied = () => list.rows.value.length === 0 && on.value && above.value + below.value > 0
  watch(
    () => list.rows.value.length,
    () => emptied() && void jump('newest'),
  )

  const band = (): Band<MessageSummary> => ({ rows: list.rows.value, above: above.value, below: below.value })
  /** How many rows the folder's list has, held or not. */
  const size = () => (counted.value ? band_size(band()) : list.rows.value.length)
  /** How many of the folder's messages the list's rows stand for, held or not. */
  const messages = () => (counted.value && threaded() ? total.value : size())

  function apply(b: Band<MessageSummary>) {
    above.value = b.above
    below.value = b.below
    if (b.rows !== list.rows.value) list.rows.value = b.rows
  }

  /** The rows now held are the folder's newest. */
  function fromTop() {
    if (counted.value) apply({ rows: list.rows.value, above: 0, below: restBelow() })
  }

  /** The folder's newest `limit` messages, with threads each with its thread's facts. */
  const newestRaw = (v: View, limit: number): Promise<MessageSummary[]> =>
    threads() && one_folder(v) ? api.cachedThreadPage(v.account, v.folder, limit) : api.cachedHeaders(v.account, v.folder, limit)

  /** The rows of the folder's newest `limit` messages the band holds, not yet presented. */
  async function newest(v: View, limit: number): Promise<MessageSummary[]> {
    const got = await newestRaw(v, limit)
    if (!threads() || !one_folder(v)) return got
    const rows = keep(got)
    spanned = got.length
    // The page's last message, a thread's newest or not, is where the page below begins.
    if (rows.length > 0 && got.length > 0) edges.below = { row: rows[rows.length - 1], from: cursor_of(got[got.length - 1]) }
    return rows
  }

  /**
   * Older mail came from the server past the cache's rows: the cache's count grew with it, and
   * with threads it is what tells whether the folder has more.
   */
  async function grown() {
    const v = view.value
    const seq = list.current()
    if (!counted.value || !threaded() || !one_folder(v)) return
    const c = await count_of(v)
    if (c !== null && list.owns(seq)) total.value = c
  }

  /** A view opened: its count is asked for beside its rows. */
  async function opened(v: View, seq: number) {
    counted.value = false
    above.value = 0
    below.value = 0
    if (!one_folder(v)) return
    const c = await count_of(v)
    if (c === null || !list.owns(seq)) return
    total.value = c
    counted.value = true
    fromTop()
  }

  /**
   * Messages of the open folder the user's own action took from it (moved, deleted, snoozed,
   * once the server took it), counted since the band began: the watch of a sync counts those
   * taken while it runs itself, where they lay, so its count's change is not theirs. Beside it,
   * the view's own syncs asked so far, and the count when the last one was asked.
   */
  let tookAll = 0
  let syncsAsked = 0
  let tookAtSync = 0
  /**
   * The user's own action took these messages from the folder: they left the rows held, so the
   * folder's count follows at once, and the next sync finds no change of it to place.
   */
  function took(msgs: readonly MessageSummary[]) {
    const v = view.value
    if (!counted.value || !one_folder(v)) return
    const n = msgs.filter((m) => m.account_id === v.account && m.folder === v.folder).length
    total.value = Math.max(0, total.value - n)
    tookAll += n
  }

  /** How many rows a sync of the open folder asks for: the band's when it holds the top. */
  const syncLimit = () => Math.max(100, list.rows.value.length)

  /** The band's first and last rows, while rows lie above it (at the top a sync's answer is the band's rows). */
  function bounds(): BandEnds | undefined {
    const rows = list.rows.value
    if (!engaged.value || above.value === 0 || rows.length === 0) return undefined
    return { top: cursor_of(rows[0]), low: cursor_of(rows[rows.length - 1]) }
  }

  /** The rows the view's own sync tells its changes beside. */
  function place() {
    tookAtSync = tookAll
    syncsAsked++
    return bounds()
  }

  /**
   * The folder's count moved by `gained` messages, of which the sync said (`told`) how many
   * lie from the band's first row to its last and below it: the rest lie above it (the sync's
   * own there, and what another path wrote meanwhile, new mail as a rule). The gaps move by
   * as many rows, and a place kept from before by the rows above; answers the rows above.
   */
  function moved(gained: number, told: PlaceChanges | undefined): number {
    const down = told?.below ?? 0
    const up = gained - down - (told?.within ?? 0)
    arrived.value += rowsOf(up)
    if (above.value === 0) return rowsOf(up)
    above.value = Math.max(least(), above.value + rowsOf(up))
    if (down !== 0) below.value = Math.max(down > 0 ? least() : 0, below.value + rowsOf(down))
    return rowsOf(up)
  }

  /**
   * A sync's answer, the folder's newest rows. With the band away from the top it would throw
   * the list back there: the band stays, and the gaps move by the changes on each side of it.
   */
  async function synced(seq: number, got: MessageSummary[], at: number, told?: PlaceChanges) {
    const v = view.value
    if (!engaged.value || !one_folder(v)) return list.setOwn(threaded() ? thread_rows(got) : got, at)
    if (threaded()) return syncedThreads(v, seq, got, at, told)
    if (above.value === 0) list.setOwn(got, at)
    const c = await count_of(v)
    if (c === null || !list.owns(seq)) return
    if (told?.anew) return readAgain(c, 0)
    const up = moved(c - total.value - (tookAll - tookAtSync), told)
    total.value = c
    if (above.value === 0) fromTop()
    else if (changedWithin(told)) readAgain(c, up)
  }

  /**
   * The band's ends for a sync of its folder that another path asks for (the inbox check of
   * every inbox), while rows lie above it, and what the band had counted when it was asked.
   */
  function ends(): BandAsked | undefined {
    const b = bounds()
    return b && { ...b, took: tookAll, syncs: syncsAsked }
  }

  /**
   * Another path synced the folder beside the band's `asked` ends and `told` where its changes
   * lie: the gaps and the rows held follow, as after the view's own sync. Not when the view's
   * own sync was asked meanwhile (its watch counts the same changes) or the band has other ends
   * now (what was told lies beside other rows): the next sync then counts as before.
   */
  async function checked(asked: BandAsked, told: PlaceChanges) {
    const v = view.value
    const seq = list.current()
    const now = bounds()
    const same = (a: ListCursor, b: ListCursor) => a.date === b.date && a.uid === b.uid
    if (!now || !one_folder(v) || asked.syncs !== syncsAsked || !same(now.top, asked.top) || !same(now.low, asked.low)) return
    const c = await count_of(v)
    if (c === null || !list.owns(seq) || asked.syncs !== syncsAsked) return
    if (told.anew) return readAgain(c, 0)
    const up = moved(c - total.value - (tookAll - asked.took), told)
    total.value = c
    if (changedWithin(told)) readAgain(c, up)
  }

  /** The sync changed rows the band holds: a row went or came, or its read mark or star. */
  const changedWithin = (told?: PlaceChanges) => !!told && (told.within !== 0 || (told.flags ?? 0) > 0)

  /**
   * The rows held are not as the folder has them now (it was made anew on the server, or the
   * sync changed rows among them): the page at the screen's place, `up` rows lower for the
   * rows the folder gained above, is read again from the row held there.
   */
  function readAgain(count: number, up: number) {
    total.value = count
    // Picked rows are not let go: the selection acts on the rows it holds.
    if (mayLetGo()) void jump((screenAt?.at ?? above.value) + up)
  }

  /**
   * A sync's answer with threads, as thread rows (thread_rows); with the band away from the
   * top, the count's change is the new mail above it. A new message of a thread held lower makes
   * that thread's row the new one, so the lower row goes; the band's rows below the answer stay.
   */
  async function syncedThreads(v: View, seq: number, got: MessageSummary[], at: number, told?: PlaceChanges) {
    // The answer reached past every row held: the gap below is sized again once counted.
    let past = false
    if (above.value === 0) {
      const page = list.present(thread_rows(got), at)
      const end = got.reduce<MessageSummary | undefined>((e, m) => (!e || lies_below(m, e) ? m : e), undefined)
      const mine = new Set(page.map(message_key))
      const kept = end ? list.rows.value.filter((m) => !mine.has(message_key(m)) && lies_below(m, end)) : []
      const b = one_per_thread({ rows: page.concat(kept), above: 0, below: below.value }, page)
      list.setOwn(b.rows, at)
      spanned = Math.max(spanned, got.length)
      past = kept.length === 0
      if (past) edgeAfter(got, 'below')
    }
    const had = total.value
    const c = await count_of(v)
    if (c === null || !list.owns(seq)) return
    if (told?.anew) return readAgain(c, 0)
    total.value = c
    const deep = above.value > 0
    const up = moved(c - had - (tookAll - tookAtSync), told)
    if (!deep && past) fromTop()
    else if (deep && changedWithin(told)) readAgain(c, up)
  }

  /**
   * One trip of the band at a time; the next is decided by where the list is once it lands.
   * What the list told meanwhile was refused (the trip's own rows are told while it is still on
   * its way), and a wheel that stopped tells nothing more: the band decides again from the
   * screen's last place, so the screen is never left on rows not held. A jump to an end moves
   * the screen itself (to the row it opens): what the list told before that scroll is no place
   * to decide from, and the scroll tells the new one.
   */
  function ask(go: (v: View, seq: number) => Promise<void>, screenStays = true): Promise<void> {
    const v = view.value
    if (asking) {
      missed = true
      return asking
    }
    if (!counted.value || !one_folder(v) || list.showingFound()) return Promise.resolve()
    missed = false
    let failed = false
    asking = go(v, list.current())
      .catch(() => {
        // The list stays as it is; scrolling asks again.
        failed = true
      })
      .finally(() => {
        asking = null
        if (missed && !failed && screenStays) void nextTick(decideAgain)
        else missed = false
      })
    return asking
  }

  function decideAgain() {
    missed = false
    if (!on.value || asking) return
    if (emptied()) return void jump('newest')
    if (!screenAt) return
    const n = list.rows.value.length
    const { at, screen } = screenAt
    const start = Math.max(0, Math.min(n, at - above.value))
    near(start, Math.min(n, start + screen), at, screen)
  }
  const page = (v: View, at: ListPlace, limit = BAND_PAGE): Promise<MessageSummary[]> =>
    threaded() ? api.cachedThreadPage(v.account, v.folder, limit, at) : api.cachedPage(v.account, v.folder, limit, at)

  /** The page next to the band's edge; dropped when the band moved meanwhile. */
  function pageNext(side: 'above' | 'below'): Promise<void> {
    // Nothing lies beyond that edge: a page asked there would come back empty, again and again.
    if ((side === 'above' ? above.value : below.value) === 0) return asking ?? Promise.resolve()
    return ask(async (v, seq) => {
      const rows = list.rows.value
      const edge = side === 'above' ? rows[0] : rows[rows.length - 1]
      if (!edge) return
      const from = edgeFrom(side, edge)
      const { got, at } = await list.asking(page(v, side === 'above' ? { before: from } : { after: from }))
      const now = list.rows.value
      if (!list.owns(seq) || (side === 'above' ? now[0] : now[now.length - 1]) !== edge) return
      const short = got.length < BAND_PAGE
      const shown = take(got, at)
      const b = side === 'above' ? band_above(band(), shown, short, message_key, least()) : band_below(band(), shown, short, message_key, least())
      apply(threaded() ? one_per_thread(b, shown) : b)
      spanned += got.length
      edgeAfter(got, side)
    })
  }

  /**
   * The folder's newest or oldest page, or the page around its row `at` by the date it
   * estimates. That page begins a screen and a half above the screen (and holds as much below
   * it), so the rows the document keeps on either side of the screen are held: the band's
   * edges lie beyond them, and the page next to one is asked only as the screen moves toward
   * it, as after any other page.
   */
  function jump(to: 'newest' | 'oldest' | number): Promise<void> {
    const screen = screenAt?.screen ?? 0
    const limit = typeof to === 'number' ? Math.max(JUMP_PAGE, 4 * screen) : JUMP_PAGE
    if (typeof to === 'number') to = Math.max(0, to - Math.floor((limit - screen) / 2))
    return ask(async (v, seq) => {
      // A place among the rows held (the band read again where it is) begins at the row held
      // there, exactly (the cursor just above it); a place in a gap, at the date it estimates.
      const held = typeof to === 'number' && to >= above.value ? list.rows.value[to - above.value] : undefined
      const date = typeof to === 'number' && !held ? date_at(band(), to) : null
      if (typeof to === 'number' && !held && date === null) return
      const from: ListPlace = held
        ? { after: { date: held.date, uid: held.uid + 1 } }
        : to === 'oldest' ? { oldest: true } : { after: { date: date ?? '', uid: UID_END } }
      let answer = await list.asking(to === 'newest' ? newestRaw(v, limit) : page(v, from, limit))
      // A date estimated past the folder's oldest row finds nothing below it: the screen is
      // toward that end, so it shows the oldest page, and the band goes on from there.
      if (typeof to === 'number' && answer.got.length === 0) {
        answer = await list.asking(page(v, { oldest: true }, limit))
        to = 'oldest'
      }
      const { at } = answer
      let { got } = answer
      const short = got.length < limit
      // With threads a page may hold no thread's newest row (the oldest messages of threads
      // that went on): the pages toward the newer end follow until one does. Their flags are
      // taken as of the first page's ask, the earliest of them.
      for (let n = 0; threaded() && got.length > 0 && !got.some(newest_of_thread) && n < 20; n++) {
        const more = await page(v, { before: cursor_of(got[0]) })
        if (more.length === 0) break
        got = more.concat(got)
      }
      if (!list.owns(seq)) return
      apply(band_at(take(got, at), rowsOf(total.value), short, to, least()))
      spanned = got.length
      edgeAfter(got, 'both')
    }, typeof to === 'number')
  }

  /**
   * The row beside `from` (the open message, its row no longer held, at the folder's row `at`),
   * below it for a positive `delta`, above for a negative: the band is the page on that side of
   * it, exactly placed, and the row reached is answered (null when there is none, or no trip).
   */
  async function beside(from: MessageSummary, at: number, delta: number): Promise<MessageSummary | null> {
    let reached: MessageSummary | null = null
    await ask(async (v, seq) => {
      const down = delta > 0
      const asked = await list.asking(page(v, down ? { after: cursor_of(from) } : { before: cursor_of(from) }))
      const raw = asked.got
      const got = take(raw, asked.at)
      if (!list.owns(seq) || got.length === 0) return
      const short = raw.length < BAND_PAGE
      const first = down ? at + 1 : short ? 0 : Math.max(least(), at - got.length)
      const rest = rowsOf(total.value) - first - got.length
      apply({ rows: got, above: first, below: down && short ? 0 : Math.max(least(), rest) })
      spanned = raw.length
      edgeAfter(raw, 'both')
      reached = down ? got[0] : got[got.length - 1]
    }, false)
    return reached
  }

  /**
   * Where the list is scrolled (MessageList's near): the rows far from the document go, and
   * the rows of the screen, when not held, are asked for from the nearer edge, or at the
   * folder's end or place when no page from an edge reaches them.
   */
  function near(start: number, end: number, at: number, screen: number) {
    screenAt = { at, screen }
    if (!on.value) return
    let b = band()
    if (mayLetGo()) {
      const kept = band_trim(b, start, end)
      if (kept !== b) {
        const cut = kept.above - b.above
        start -= cut
        end -= cut
        // The messages the rows let go spanned, as far as the pages read tell.
        spanned = Math.max(0, spanned - Math.round(((b.rows.length - kept.rows.length) * seen.messages) / Math.max(1, seen.rows)))
        apply((b = kept))
      }
    }
    const reach = band_reach(b, at, screen, BAND_PAGE)
    if (reach === 'held') {
      if (start <= 0 && b.above > 0) void pageNext('above')
      else if (end >= b.rows.length && b.below > 0) void pageNext('below')
    } else if (reach === 'above' || reach === 'below') void pageNext(reach)
    // A jump would let the picked rows go: with a selection the band walks from its edge.
    else if (!mayLetGo()) void pageNext(at < b.above ? 'above' : 'below')
    else void jump(reach === 'middle' ? at : reach)
  }

  return {
    above, below, counted, arrived, on, engaged, size, messages, grown, opened, fromTop, newest, syncLimit, place, synced, ends, checked, near, took,
    threads: threaded, jump, beside, mayJump: mayLetGo,
    pageBelow: () => pageNext('below'),
    pageAbove: () => pageNext('above'),
    /** Waits for the band's trip under way, if any. */
    settled: () => asking ?? Promise.resolve(),
  }
}

export type ListBand = ReturnType<typeof useListBand>
