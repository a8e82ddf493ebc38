// The open folder's list as a band (list_band.ts): once the folder's count of cached rows is
// known, the list holds the rows near its screen and the counts of those above and below it.
// Scrolling toward a gap asks for the page next to the band's edge; the folder's ends are one
// query away (Home and End, the scroll bar taken to either end); a screen dragged into the
// middle of a gap asks for the page at the date its place estimates; rows far from the screen
// go, unless a row is picked (the selection then acts on rows all held). The rows shown as
// they are held are a band; a search, a time filter, another order or threads show the held
// rows as before and let none go.

import { computed, nextTick, ref, watch, type ShallowRef } from 'vue'
import { api, type ListPlace } from '../lib/api'
import { UID_END, band_above, band_at, band_below, band_reach, band_size, band_trim, cursor_of, date_at, type Band } from '../lib/list_band'
import { message_key, type View } from '../lib/mail_list'
import type { MessageSummary } from '../lib/types'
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

export function useListBand({ view, list, plain, mayLetGo }: BandParts) {
  const above = ref(0)
  const below = ref(0)
  /** The open folder's count is known: its list is a band. */
  const counted = ref(false)
  /** The folder's count as last read. */
  let total = 0
  /**
   * How many rows the folder gained above every row since the band began (new mail, less rows
   * gone, as the syncs' counts told): a place in the folder kept from before moves by as many.
   */
  const arrived = ref(0)
  const on = computed(() => counted.value && plain())
  /** The band decides the folder's pages and syncs: it is shown, or holds rows away from the top. */
  const engaged = computed(() => on.value || (counted.value && above.value > 0 && !list.showingFound()))
  let asking: Promise<void> | null = null
  /** Where the list last said its screen is (the folder's row at its top, rows per screen). */
  let screenAt: { at: number; screen: number } | null = null
  /** The list moved, or its rows all went, while a trip was on its way: decide again once it lands. */
  let missed = false
  // Rows the list gained below while it was shown otherwise (older pages, as before) came out
  // of the gap below.
  watch(on, (now) => {
    if (now) below.value = Math.max(0, total - above.value - list.rows.value.length)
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

  function apply(b: Band<MessageSummary>) {
    above.value = b.above
    below.value = b.below
    if (b.rows !== list.rows.value) list.rows.value = b.rows
  }

  /** The rows now held are the folder's newest. */
  function fromTop() {
    if (counted.value) apply({ rows: list.rows.value, above: 0, below: Math.max(0, total - list.rows.value.length) })
  }

  /** A view opened: its count is asked for beside its rows. */
  async function opened(v: View, seq: number) {
    counted.value = false
    above.value = 0
    below.value = 0
    if (!one_folder(v)) return
    const c = await count_of(v)
    if (c === null || !list.owns(seq)) return
    total = c
    counted.value = true
    fromTop()
  }

  /** How many rows a sync of the open folder asks for: the band's when it holds the top. */
  const syncLimit = () => Math.max(100, list.rows.value.length)

  /**
   * A sync's answer, the folder's newest rows. With the band away from the top it would throw
   * the list back there: the band stays, and the count's change is the new mail above it.
   */
  async function synced(seq: number, got: MessageSummary[], at: number) {
    const v = view.value
    if (!engaged.value || !one_folder(v)) return list.setOwn(got, at)
    if (above.value === 0) list.setOwn(got, at)
    const c = await count_of(v)
    if (c === null || !list.owns(seq)) return
    if (above.value > 0) above.value = Math.max(0, above.value + c - total)
    arrived.value += c - total
    total = c
    if (above.value === 0) fromTop()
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
  const page = (v: View, at: ListPlace, limit = BAND_PAGE) => api.cachedPage(v.account, v.folder, limit, at)

  /** The page next to the band's edge; dropped when the band moved meanwhile. */
  function pageNext(side: 'above' | 'below'): Promise<void> {
    // Nothing lies beyond that edge: a page asked there would come back empty, again and again.
    if ((side === 'above' ? above.value : below.value) === 0) return asking ?? Promise.resolve()
    return ask(async (v, seq) => {
      const rows = list.rows.value
      const edge = side === 'above' ? rows[0] : rows[rows.length - 1]
      if (!edge) return
      const { got, at } = await list.asking(page(v, side === 'above' ? { before: cursor_of(edge) } : { after: cursor_of(edge) }))
      const now = list.rows.value
      if (!list.owns(seq) || (side === 'above' ? now[0] : now[now.length - 1]) !== edge) return
      const short = got.length < BAND_PAGE
      const shown = list.present(got, at)
      apply(side === 'above' ? band_above(band(), shown, short, message_key) : band_below(band(), shown, short, message_key))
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
      const date = typeof to === 'number' ? date_at(band(), to) : null
      if (typeof to === 'number' && date === null) return
      let answer = await list.asking(
        to === 'newest'
          ? api.cachedHeaders(v.account, v.folder, limit)
          : page(v, to === 'oldest' ? { oldest: true } : { after: { date: date ?? '', uid: UID_END } }, limit),
      )
      // A date estimated past the folder's oldest row finds nothing below it: the screen is
      // toward that end, so it shows the oldest page, and the band goes on from there.
      if (typeof to === 'number' && answer.got.length === 0) {
        answer = await list.asking(page(v, { oldest: true }, limit))
        to = 'oldest'
      }
      const { got, at } = answer
      if (!list.owns(seq)) return
      apply(band_at(list.present(got, at), total, got.length < limit, to))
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
      const got = list.present(asked.got, asked.at)
      if (!list.owns(seq) || got.length === 0) return
      const short = got.length < BAND_PAGE
      const first = down ? at + 1 : short ? 0 : Math.max(0, at - got.length)
      apply({ rows: got, above: first, below: down && short ? 0 : Math.max(0, total - first - got.length) })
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
    above, below, counted, arrived, on, engaged, size, opened, fromTop, syncLimit, synced, near, jump, beside, mayJump: mayLetGo,
    pageBelow: () => pageNext('below'),
    pageAbove: () => pageNext('above'),
    /** Waits for the band's trip under way, if any. */
    settled: () => asking ?? Promise.resolve(),
  }
}

export type ListBand = ReturnType<typeof useListBand>
