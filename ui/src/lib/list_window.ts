// Which rows of a long list are in the document: those on the screen and one screen above and
// below it. Heights are measured once a row has been in the document and estimated until then;
// the rows left out are stood in for by the list's padding, so the scroll bar spans them all.

export interface ListWindow {
  start: number
  /** One past the last row in the document. */
  end: number
  /** Padding above the first row in the document, and below the last. */
  top: number
  bottom: number
}

/** Where each row begins: `tops[i]` for row i, `tops[n]` the end of the last row (gaps included). */
export function row_tops(heights: readonly number[], gap: number): number[] {
  const tops = new Array<number>(heights.length + 1)
  let y = 0
  for (let i = 0; i < heights.length; i++) {
    tops[i] = y
    y += heights[i] + (i + 1 < heights.length ? gap : 0)
  }
  tops[heights.length] = y
  return tops
}

/** The first index of 0…n-1 at which `past` holds (n when it never does); `past` must hold
 *  from some index on. */
function first_past(n: number, past: (i: number) => boolean): number {
  let lo = 0
  let hi = n
  while (lo < hi) {
    const mid = (lo + hi) >> 1
    if (past(mid)) hi = mid
    else lo = mid + 1
  }
  return lo
}

/**
 * Where each row of a long list begins, kept as the list changes: a list grown at its end
 * works out the tops of its new rows only, a row measured anew those from it on, so a page
 * added at the end of a million rows costs what its own rows cost.
 */
export class RowTops {
  private keys: readonly string[] = []
  private hs = new Float64Array(0)
  private ts = new Float64Array(1)
  private n = 0
  /** The first row whose top is not worked out yet. */
  private stale = 0

  constructor(private readonly gap: number) {}

  /**
   * The list's rows are now `keys`. The rows both lists begin with keep their heights; the
   * others are `height(key)` tall, as are all of them when `whole`. The array handed in last,
   * grown in place since, is a list grown at its end.
   */
  setKeys(keys: readonly string[], height: (key: string) => number, whole = false): void {
    let same = 0
    // The same keys grown in place (a page below) keep every row they had.
    if (!whole && keys === this.keys) same = Math.min(this.n, keys.length)
    else {
      const most = whole ? 0 : Math.min(this.n, keys.length)
      while (same < most && this.keys[same] === keys[same]) same++
    }
    if (keys.length > this.hs.length) {
      const cap = Math.max(keys.length, this.hs.length * 2, 64)
      const hs = new Float64Array(cap)
      hs.set(this.hs.subarray(0, same))
      const ts = new Float64Array(cap + 1)
      ts.set(this.ts.subarray(0, same + 1))
      this.hs = hs
      this.ts = ts
    }
    for (let i = same; i < keys.length; i++) this.hs[i] = height(keys[i])
    this.keys = keys
    this.n = keys.length
    // The row above the first new one gains the gap below it.
    this.stale = Math.min(this.stale, Math.max(0, same - 1))
  }

  /** Row `i` was measured `h` tall. */
  set(i: number, h: number): void {
    if (i < 0 || i >= this.n || this.hs[i] === h) return
    this.hs[i] = h
    this.stale = Math.min(this.stale, i)
  }

  /** As row_tops gives them: `n + 1` entries, a new view each call (the old one may change). */
  tops(): Float64Array {
    const { n, hs, ts, gap } = this
    let y = ts[this.stale]
    for (let i = this.stale; i < n; i++) {
      ts[i] = y
      y += hs[i] + (i + 1 < n ? gap : 0)
    }
    ts[n] = y
    this.stale = n
    return ts.subarray(0, n + 1)
  }
}

/**
 * The tallest a list stands in the document. The engines cap an element's height (Chromium and
 * WebKit at 2^25 px, some 33.5 million: about 380,000 rows), and a list's rows past the cap
 * could not be scrolled to; a taller list is stood in for by a scroll range this tall, whose
 * every pixel moves the rows by more than one.
 */
export const MOST_PX = 15_000_000

/** How much further the rows move than a scroll range of `most` for rows `total` tall, in a
 *  viewport `height` tall: 1 while they fit, else such that the range's last screen shows the
 *  rows' last. */
function scroll_scale(total: number, height: number, most: number): number {
  return total <= most || most <= height ? 1 : (total - height) / (most - height)
}

/** Where a list scrolls to for its rows' pixel `y` to be at the viewport's top (list_window). */
export function scroll_for(tops: ArrayLike<number>, y: number, height: number, most = Infinity): number {
  return y / scroll_scale(tops[tops.length - 1] ?? 0, height, most)
}

/** The pixel of the rows at the viewport's top when the list is scrolled `scrollTop` into it
 *  (list_window), and the row it lies in (the last row's when below them all). */
export function top_of_screen(tops: ArrayLike<number>, scrollTop: number, height: number, most = Infinity): { row: number; y: number } {
  const n = tops.length - 1
  const y = scrollTop * scroll_scale(tops[n] ?? 0, height, most)
  return { row: Math.max(0, Math.min(n - 1, first_past(n, (i) => tops[i + 1] > y))), y }
}

/**
 * The rows for a list scrolled `scrollTop` into its own top, in a viewport `height` tall,
 * with `overscan` pixels of rows kept on each side. A list taller than `most` stands in a scroll
 * range `most` tall: the rows at scrollTop times the scale (scroll_scale) are shown at
 * `scrollTop`, and the padding above and below fills the rest of the range.
 */
export function list_window(tops: ArrayLike<number>, scrollTop: number, height: number, overscan: number, most = Infinity): ListWindow {
  const n = tops.length - 1
  if (n <= 0) return { start: 0, end: 0, top: 0, bottom: 0 }
  const total = tops[n]
  const scale = scroll_scale(total, height, most)
  const range = Math.min(total, most)
  const at = scrollTop * scale
  // In a scaled range the rows kept above and below are no more than the range has room for.
  const above = scale === 1 ? overscan : Math.min(overscan, scrollTop)
  const below = scale === 1 ? overscan : Math.max(0, Math.min(overscan, range - scrollTop - height))
  const from = Math.max(0, at - above)
  const to = at + height + below
  // The first row that ends below `from` (the last row when none does), up to the first that
  // begins at or below `to`.
  let start = Math.min(n - 1, first_past(n, (i) => tops[i + 1] > from))
  let end = Math.max(start + 1, first_past(n, (i) => tops[i] >= to))
  if (scale === 1) return { start, end, top: tops[start], bottom: total - tops[end] }
  // The row at `at` stands at scrollTop: the rows drawn begin that far above it.
  const top_of = (i: number) => scrollTop - (at - tops[i])
  while (start + 1 < end && top_of(start) < 0) start++
  while (end - 1 > start && top_of(start) + tops[end] - tops[start] > range) end--
  const drawn = tops[end] - tops[start]
  const top = Math.max(0, Math.min(range - drawn, top_of(start)))
  return { start, end, top, bottom: Math.max(0, range - top - drawn) }
}

/**
 * The tops of a band of rows (row_tops) with the gaps of rows not held above and below it,
 * `above` and `below` px tall: every top moves down by `above`, and a gap below stands as one
 * more entry past the rows' end (rows_window never draws it).
 */
export function with_gaps(tops: Float64Array, above: number, below: number): Float64Array {
  if (!above && !below) return tops
  const n = tops.length - 1
  const out = new Float64Array(n + 1 + (below ? 1 : 0))
  for (let i = 0; i <= n; i++) out[i] = tops[i] + above
  if (below) out[n + 1] = out[n] + below
  return out
}

/** list_window over with_gaps' tops of `n` rows: the gap below is padding, never a row drawn. */
export function rows_window(tops: ArrayLike<number>, n: number, scrollTop: number, height: number, overscan: number, most = Infinity): ListWindow {
  const w = list_window(tops, scrollTop, height, overscan, most)
  if (w.end <= n) return w
  const start = Math.min(w.start, n)
  const total = tops[tops.length - 1]
  const drawn = tops[n] - tops[start]
  if (total <= most) return { start, end: n, top: tops[start], bottom: total - tops[n] }
  const range = Math.min(total, most)
  const top = Math.max(0, Math.min(w.top, range - drawn))
  return { start, end: n, top, bottom: Math.max(0, range - top - drawn) }
}

/**
 * The row the focus goes to from row `i` of `n` when `key` is pressed, with `page` rows on a
 * screen: Home and End go to the first and the last row the list holds, the page keys a screen
 * on, keeping the row they left on the screen. Null for any other key.
 */
export function key_target(key: string, i: number, n: number, page: number): number | null {
  if (n <= 0) return null
  const step = Math.max(1, page - 1)
  const to = { Home: 0, End: n - 1, PageDown: i + step, PageUp: i - step }[key]
  return to === undefined ? null : Math.max(0, Math.min(n - 1, to))
}

/**
 * How many rows the whole list has, as a screen reader is told it (aria-setsize): the rows held
 * when they are all, else the count of the folder when it is known to be larger, else -1 (unknown).
 */
export function set_size(held: number, more: boolean, total: number | undefined): number {
  if (!more) return held
  return total !== undefined && total > held ? total : -1
}

/**
 * The keys of `rows`, with `had` (the keys of `before`) kept for the rows both lists begin
 * with: a list grown at its end builds the keys of its new rows only.
 */
export function grown_keys<T>(before: readonly T[], had: readonly string[], rows: readonly T[], key: (r: T) => string): string[] {
  let same = 0
  const most = Math.min(before.length, rows.length, had.length)
  while (same < most && before[same] === rows[same]) same++
  const out = had.slice(0, same)
  for (let i = same; i < rows.length; i++) out.push(key(rows[i]))
  return out
}

/**
 * The keys of a list's rows, kept as the list changes: rows grown in place (the same array,
 * longer: a page below) grow the keys in place by the new rows' keys, so a page of a long list
 * copies no key; another array keeps the keys of the rows both begin with (grown_keys).
 */
export class RowKeys<T> {
  private rows: readonly T[] = []
  private n = 0
  private list: string[] = []

  constructor(private readonly key: (r: T) => string) {}

  of(rows: readonly T[]): string[] {
    if (rows === this.rows && rows.length >= this.n) for (let i = this.n; i < rows.length; i++) this.list.push(this.key(rows[i]))
    else this.list = grown_keys(this.rows, this.list, rows, this.key)
    this.rows = rows
    this.n = rows.length
    return this.list
  }
}
