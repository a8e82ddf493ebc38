// Only the rows on the screen and a screen above and below it are in the document; the list's
// padding stands in for the others. A row's height is measured once it has been in the
// document (by its key, so it survives a refresh) and estimated until then.

import { computed, onBeforeUnmount, onMounted, onUpdated, ref, type ComputedRef, type Ref } from 'vue'
import { list_window, row_tops } from '../../lib/list_window'

const ROW_GAP = 2

/** `list`: the list element, inside its scrolling box; `keys`: the keys of its rows, in order. */
export function useRowsInDocument(list: Ref<HTMLElement | null>, keys: ComputedRef<string[]>) {
  const heights = new Map<string, number>()
  const measured = ref(0)
  const scrollTop = ref(0)
  const viewport = ref(typeof window === 'undefined' ? 800 : window.innerHeight)
  let scroller: HTMLElement | null = null

  const tops = computed(() => {
    void measured.value
    let sum = 0
    for (const h of heights.values()) sum += h
    const guess = heights.size ? sum / heights.size : 86
    return row_tops(keys.value.map((k) => heights.get(k) ?? guess), ROW_GAP)
  })
  const win = computed(() => list_window(tops.value, scrollTop.value, viewport.value, viewport.value))

  /** Where the list begins inside its scrolling box. */
  function listOffset(): number {
    if (!scroller || !list.value) return 0
    return list.value.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop
  }
  let frame = 0
  function onScroll() {
    if (frame) return
    frame = requestAnimationFrame(() => {
      frame = 0
      readScroll()
    })
  }
  function readScroll() {
    if (!scroller) return
    scrollTop.value = Math.max(0, scroller.scrollTop - listOffset())
    viewport.value = scroller.clientHeight || viewport.value
  }
  function measure() {
    let changed = false
    for (const li of list.value?.querySelectorAll<HTMLElement>(':scope > li.row') ?? []) {
      const key = li.dataset.key
      const h = li.offsetHeight
      if (key && h > 0 && heights.get(key) !== h) {
        heights.set(key, h)
        changed = true
      }
    }
    if (changed) measured.value++
  }
  /** Scrolls the row at index `i` (not in the document) to a third of the screen's height. */
  function scrollToRow(i: number): boolean {
    if (!scroller) return false
    scroller.scrollTop = listOffset() + tops.value[i] - viewport.value / 3
    readScroll()
    return true
  }
  let resize: ResizeObserver | null = null
  onMounted(() => {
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
  })
  onUpdated(measure)
  onBeforeUnmount(() => {
    scroller?.removeEventListener('scroll', onScroll)
    resize?.disconnect()
    if (frame) cancelAnimationFrame(frame)
  })

  /** How many rows fill the screen where the list is scrolled to (at least one). */
  function perScreen(): number {
    const w = list_window(tops.value, scrollTop.value, viewport.value, 0)
    return Math.max(1, w.end - w.start)
  }

  return { win, hasScroller: () => !!scroller, scrollToRow, perScreen }
}
