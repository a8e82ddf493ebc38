// A long folder's list holds a band of its rows: those near the screen, and the counts of the
// folder's rows above and below the band that it does not hold. The list stands the rows not
// held in by gaps of those sizes, pages by cursor from the band's edges toward the screen, and
// lets rows far from the screen go, so a folder walked to its end holds what a few screens hold.

import type { ListCursor } from './types'

export interface Band<T> {
  rows: T[]
  /** The folder's rows newer than the band's first that it does not hold, and older than its last. */
  above: number
  below: number
}

/**
 * How many rows the band keeps beyond the rows in the document on each side once it lets rows
 * go: two pages of scrolling, so a turn back shows held rows at once and the page asked next
 * lands before the screen reaches the edge.
 */
export const BAND_KEEP = 400
/**
 * How many more may lie beyond that before rows go: letting rows go rebuilds the band's keys and
 * tops, so it is done once a page's worth has gathered, not on every scroll.
 */
export const BAND_SLACK = 200

export const band_size = <T>(b: Band<T>) => b.above + b.rows.length + b.below

/**
 * The band of the rows in the document (`start`…`end` of its rows) with the rows more than
 * `keep` beyond them let go: the gaps grow by them. The same band when none go.
 */
export function band_trim<T>(b: Band<T>, start: number, end: number, keep = BAND_KEEP, slack = BAND_SLACK): Band<T> {
  const n = b.rows.length
  const cutTop = start > keep + slack ? start - keep : 0
  const cutEnd = n - end > keep + slack ? n - end - keep : 0
  if (!cutTop && !cutEnd) return b
  return { rows: b.rows.slice(cutTop, n - cutEnd), above: b.above + cutTop, below: b.below + cutEnd }
}

/** The rows of `page` the band does not hold already (a sync may have brought one meanwhile). */
function fresh<T>(b: Band<T>, page: readonly T[], key: (r: T) => string): T[] {
  const have = new Set(b.rows.map(key))
  return page.filter((r) => !have.has(key(r)))
}

/**
 * The band with the page just below its last row. A `short` page (fewer rows answered than
 * asked for) is the folder's end, whatever its count said (rows gone meanwhile). A gap only
 * estimated stays at `least` rows until a short page finds its end.
 */
export function band_below<T>(b: Band<T>, page: readonly T[], short: boolean, key: (r: T) => string, least = 0): Band<T> {
  const add = fresh(b, page, key)
  return { rows: b.rows.concat(add), above: b.above, below: short ? 0 : Math.max(least, b.below - add.length) }
}

/** The band with the page just above its first row (newest first, as every page). */
export function band_above<T>(b: Band<T>, page: readonly T[], short: boolean, key: (r: T) => string, least = 0): Band<T> {
  const add = fresh(b, page, key)
  return { rows: add.concat(b.rows), above: short ? 0 : Math.max(least, b.above - add.length), below: b.below }
}

/**
 * A folder of `count` rows shown from its page at its newest end, its oldest, or at its row
 * `end` (a page asked by an estimated date). A `short` page reached the end it was asked
 * toward: nothing lies beyond it whatever the count said.
 */
export function band_at<T>(page: T[], count: number, short: boolean, end: 'newest' | 'oldest' | number, least = 0): Band<T> {
  const rest = Math.max(0, count - page.length)
  const open = (n: number) => Math.max(least, n)
  if (end === 'newest') return { rows: page, above: 0, below: short ? 0 : open(rest) }
  if (end === 'oldest') return { rows: page, above: short ? 0 : open(rest), below: 0 }
  const above = Math.max(0, Math.min(rest, end))
  return short ? { rows: page, above: open(rest), below: 0 } : { rows: page, above: open(above), below: open(rest - above) }
}

/** The largest UID: a cursor at a date with it begins the page at that date's rows. */
export const UID_END = 4294967295

/**
 * The date the folder's row `at` (outside the band) may bear, on the band's own rate of rows by
 * time; null when the band cannot tell one (fewer than two rows, dates not read).
 */
export function date_at<T extends ListCursor>(b: Band<T>, at: number): string | null {
  const n = b.rows.length
  if (n < 2) return null
  const newest = Date.parse(b.rows[0].date)
  const oldest = Date.parse(b.rows[n - 1].date)
  if (!Number.isFinite(newest) || !Number.isFinite(oldest)) return null
  const per = Math.max(0, newest - oldest) / (n - 1)
  const t = at < b.above ? newest + (b.above - at) * per : oldest - (at - (b.above + n - 1)) * per
  // As the store writes dates: UTC, whole seconds, its offset spelled out.
  return new Date(Math.max(0, Math.min(8.64e15, t))).toISOString().replace(/\.\d{3}Z$/, '+00:00')
}

/** The cursor of a row: where the page next to it begins. */
export const cursor_of = (r: ListCursor): ListCursor => ({ date: r.date, uid: r.uid })

/**
 * Where the rows of a screen at `at` (the folder's row) lie from the band: in it, in the gap
 * above or below `far` rows or fewer from its edge (a page from that edge reaches them), or
 * further: at the folder's top, at its end, or in the middle of a gap.
 */
export function band_reach<T>(b: Band<T>, at: number, screen: number, far: number): 'held' | 'above' | 'below' | 'newest' | 'oldest' | 'middle' {
  const first = b.above
  const end = b.above + b.rows.length
  if (at + screen > first && at < end) return 'held'
  if (at + screen <= first && first - (at + screen) <= far) return 'above'
  if (at >= end && at - end <= far) return 'below'
  if (at <= 0) return 'newest'
  if (at + screen >= band_size(b)) return 'oldest'
  return 'middle'
}
