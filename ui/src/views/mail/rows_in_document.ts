// Only the rows on the screen and a screen above and below it are in the document; the list's
// padding stands in for the others. A row's height is measured once it has been in the
// document (by its key, so it survives a refresh) and estimated until then. A list taller than
// an engine lays out stands in a shorter scroll range (list_window, MOST_PX); there the list
// keeps the row at the screen's top in its place itself as the rows change. The rows may be a
// band of a longer folder: the folder's rows above and below it that the list does not hold
// stand as gaps of the estimated row height. After a jump the screen's rows are drawn first and
// the rows around it once that frame is painted.

import { computed, nextTick, onBeforeUnmount, onMounted, onUpdated, ref, watch, type Ref } from 'vue'
import { after_paint } from '../../lib/after_paint'
import { MOST_PX, RowTops, rows_window, scroll_for, top_of_screen, with_gaps, type ListWindow } from '../../lib/list_window'
import { start_phase } from '../../lib/start_probe'

const ROW_GAP = 2

/** How many of the folder's rows lie above and below the rows the list holds. */
export interface Gaps {
  above: number
  below: number
}

/**
 * `list`: the list element, inside its scrolling box; `keys`: the keys of its rows, in order;
 * `gaps`: the rows not held around them.
 */
export function useRowsInDocument(list: Ref<HTMLElement | null>, keys: Readonly<Ref<string[]>>, gaps?: Readonly<Ref<Gaps>>) {
  // Measured heights by key, so they survive a refresh that gives the rows again, of the rows
  // held (a band lets the others go, and their heights with them); the sum and count of every
  // height measured make the guess for the rows not measured yet.
  const heights = new Map<string, number>()
  let sum = 0
  let count = 0
  const measured = ref(0)
  const scrollTop = ref(0)
  const viewport = ref(typeof window === 'undefined' ? 800 : window.innerHeight)
  let scroller: HTMLElement | null = null

  const kept = new RowTops(ROW_GAP)
  // The guess the rows not measured were given: when the measured rows move it by a pixel or
  // more, every such row takes the new one.
  let guessed = NaN
  const held = computed(() => {
    void measured.value
    const guess = count ? sum / count : 86
    const whole = !(Math.abs(guess - guessed) < 1)
    if (whole) guessed = guess
    forget()
    kept.setKeys(keys.value, (k) => heights.get(k) ?? guessed, whole)
    return kept.tops()
  })
  /** A row not held stands in its gap at the guess, as a held row not measured does. */
  const tops = computed(() => {
    const t = held.value
    const g = gaps?.value
    return g ? with_gaps(t, g.above * (guessed + ROW_GAP), g.below * (guessed + ROW_GAP)) : t
  })
  const win = computed(() => rows_window(tops.value, keys.value.length, scrollTop.value, viewport.value, viewport.value, MOST_PX))
  const screenAt = (y: number) => rows_window(tops.value, keys.value.length, y, viewport.value, 0, MOST_PX)
  // The rows in the document: the window, or right after a jump (the screen moved to rows none of
  // which were drawn: the bar dragged, End, a page asked for far away) the screen's rows only.
  // On a jump every row drawn is new, and the screen is a third of the window: the rows around
  // it follow once the screen is painted, unless the list was scrolled on meanwhile (a drag
  // draws each of its screens alone). The list's first rows are such a jump: the window's first
  // style and layout take only the rows it shows.
  const around = ref(false)
  let jumps = 0
  // A scroll's frame asked for and not yet run.
  let frame = 0
  // The first rows' screen is as tall as the window, the most the list's box can be: taken at the
  // box's own height, read once the rows are in the document, it would lose a row or two that the
  // frame after the first puts back.
  let firstScreen = viewport.value
  const drawn = computed<ListWindow>(() =>
    around.value ? win.value : rows_window(tops.value, keys.value.length, scrollTop.value, Math.max(viewport.value, firstScreen), 0, MOST_PX),
  )
  /** The rows around the screen come once it is painted and a frame passed without a scroll. */
  function widen(jump: number) {
    after_paint(() =>
      requestAnimationFrame(() => {
        if (jump !== jumps) return
        if (frame) return widen(jump)
        firstScreen = 0
        around.value = true
      }),
    )
  }
  watch(drawn, (d) => !around.value && d.end > d.start && widen(jumps), { flush: 'post' })
  function jumpTo(y: number) {
    const d = drawn.value
    const s = screenAt(y)
    if (d.end > d.start && (s.end <= d.start || s.start >= d.end)) {
      jumps++
      around.value = false
    }
  }
  // The heights of rows the list let go go too, once they are many.
  let forgotAt = 0
  function forget() {
    if (heights.size < 2 * Math.max(keys.value.length, 1000) || forgotAt === heights.size) return
    const keep = new Set(keys.value)
    for (const k of heights.keys()) if (!keep.has(k)) heights.delete(k)
    forgotAt = heights.size
  }
  /** The list stands in a scroll range shorter than its rows (list_window): the engine's own
   *  scroll anchoring, which keeps a row in place as the padding above it changes, must not
   *  undo where the range puts the rows. */
  const scaled = computed(() => (tops.value[tops.value.length - 1] ?? 0) > MOST_PX)

  // The row at the screen's top, by key and place, and how far into it the screen begins: as
  // the user last left it. The position last written, unrounded: the engine keeps whole pixels,
  // and in a scaled range one pixel moves the rows by several.
  let anchor: { key: string; i: number; off: number } | null = null
  let written = NaN
  let total = 0
  function keepAnchor() {
    const t = tops.value
    if (t.length < 2) return void (anchor = null)
    const got = top_of_screen(t, scrollTop.value, viewport.value, MOST_PX)
    // Within a gap below, the last row held stands for the place.
    const row = Math.min(got.row, keys.value.length - 1)
    anchor = { key: keys.value[row], i: row, off: got.y - t[row] }
  }
  // In a scaled range a change of the rows' height changes what every pixel of the range
  // stands for: a page added below would show the new last rows at the bottom (asking for the
  // next page at once), a row measured above would shift the rows on the screen. The range is
  // scrolled so that the anchored row stays where it was, as the engine's anchoring keeps it
  // in a list that fits.
  watch(tops, (t) => {
    const was = total
    total = t[t.length - 1] ?? 0
    if (!anchor || (total <= MOST_PX && was <= MOST_PX)) return
    const i = keys.value[anchor.i] === anchor.key ? anchor.i : keys.value.indexOf(anchor.key)
    if (i < 0) return keepAnchor()
    anchor.i = i
    const end = Math.max(0, Math.min(total, MOST_PX) - viewport.value)
    const to = Math.max(0, Math.min(end, scroll_for(t, t[i] + anchor.off, viewport.value, MOST_PX)))
    if (to === scrollTop.value) return
    scrollTop.value = written = to
    // Written once the padding of the new window is in the document.
    void nextTick(() => {
      if (scroller && written === to) scroller.scrollTop = listOffset() + to
    })
  })

  /** Where the list begins inside its scrolling box. */
  function listOffset(): number {
    if (!scroller || !list.value) return 0
    return list.value.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop
  }
  function onScroll() {
    if (frame) return
    frame = requestAnimationFrame(() => {
      frame = 0
      readScroll()
    })
  }
  function readScroll() {
    if (!scroller) return
    const at = Math.max(0, scroller.scrollTop - listOffset())
    // The position written, as the engine rounded it, is the one written.
    if (!(Math.abs(at - written) < 1)) {
      jumpTo(at)
      scrollTop.value = at
      written = NaN
    }
    viewport.value = scroller.clientHeight || viewport.value
    keepAnchor()
  }
  function measure() {
    let changed = false
    // The rows in the document are those of the window: their places are looked up there,
    // not in the whole list.
    const { start, end } = drawn.value
    const at = new Map<string, number>()
    for (let i = start; i < end; i++) at.set(keys.value[i], i)
    for (const li of list.value?.querySelectorAll<HTMLElement>(':scope > li.row') ?? []) {
      const key = li.dataset.key
      const h = li.offsetHeight
      if (!key || h <= 0 || heights.get(key) === h) continue
      const had = heights.get(key)
      sum += h - (had ?? 0)
      if (had === undefined) count++
      heights.set(key, h)
      kept.set(at.get(key) ?? keys.value.indexOf(key), h)
      changed = true
    }
    if (changed) measured.value++
  }
  /** Scrolls the row at index `i` (not in the document) to a third of the screen's height. */
  function scrollToRow(i: number): boolean {
    if (!scroller) return false
    scroller.scrollTop = listOffset() + scroll_for(tops.value, tops.value[i] - viewport.value / 3, viewport.value, MOST_PX)
    readScroll()
    return true
  }
  let resize: ResizeObserver | null = null
  onMounted(() => {
    // The window's first render is in the document and not laid out yet: the reads below make
    // the engine do its first style and layout at once.
    start_phase('vykreslene')
    scroller = list.value?.closest<HTMLElement>('.list-scroll') ?? list.value?.parentElement ?? null
    scroller?.addEventListener('scroll', onScroll, { passive: true })
    if (scroller && typeof ResizeObserver === 'function') {
      resize = new ResizeObserver(() => {
        readScroll()
        measure()
      })
      resize.observe(scroller)
    }
    readScroll()
    measure()
    // Rows there at once (the shell waits for the first rows): no change of the rows drawn calls
    // the watch above.
    const d = drawn.value
    if (!around.value && d.end > d.start) widen(jumps)
  })
  onUpdated(measure)
  onBeforeUnmount(() => {
    scroller?.removeEventListener('scroll', onScroll)
    resize?.disconnect()
    if (frame) cancelAnimationFrame(frame)
  })

  /** How many rows fill the screen where the list is scrolled to (at least one). */
  function perScreen(): number {
    const w = rows_window(tops.value, keys.value.length, scrollTop.value, viewport.value, 0, MOST_PX)
    return Math.max(1, w.end - w.start)
  }

  /** The folder's row at the screen's top, the gaps' rows counted, by the guess within a gap. */
  function screenRow(): number {
    const t = tops.value
    const n = keys.value.length
    const above = gaps?.value.above ?? 0
    const { row, y } = top_of_screen(t, scrollTop.value, viewport.value, MOST_PX)
    const per = guessed + ROW_GAP
    if (n === 0 || !(per > 0)) return above + row
    if (y < t[0]) return Math.max(0, Math.floor(above - (t[0] - y) / per))
    if (y >= t[n]) return above + n + Math.floor((y - t[n]) / per)
    return above + row
  }
  /** How many rows a screen holds at the guess: a gap's screen has no row to count. */
  const rowsPerScreen = () => Math.max(1, Math.ceil(viewport.value / (guessed + ROW_GAP)))

  /** The box the rows scroll in, once the list is in the document. */
  const scrollBox = () => scroller

  return { win, drawn, scaled, hasScroller: () => !!scroller, scrollBox, scrollToRow, perScreen, screenRow, rowsPerScreen }
}
