// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { createApp, defineComponent, h, nextTick, ref, shallowRef, type App } from 'vue'
import { MOST_PX } from '../../lib/list_window'
import { useRowsInDocument } from './rows_in_document'
import { scroll_box } from './scroll_box_fixture'

// jsdom lays nothing out: the scrolling box is given a height and a scroll position that the
// engine rounds to whole pixels and answers with a scroll event, the list stands where the box
// is scrolled to, and a row in the document is 86 px tall unless `tall` says otherwise. Every
// row not measured is the guess (86 px while the measured rows are), with a gap of 2 px.
const GAP = 2
const PITCH = 86 + GAP
const HEIGHT = 800
const PAGE = 100
const tall = new Map<string, number>()
const offsetHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight')!
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return this.dataset.key ? (tall.get(this.dataset.key) ?? 86) : 0
    },
  })
})
afterAll(() => Object.defineProperty(HTMLElement.prototype, 'offsetHeight', offsetHeight))

let app: App | null = null
afterEach(() => {
  app?.unmount()
  app = null
  tall.clear()
})

function mount_list(rows: number) {
  const keys = shallowRef(Array.from({ length: rows }, (_, i) => `k${i}`))
  let used!: ReturnType<typeof useRowsInDocument>
  const { box, holds } = scroll_box(HEIGHT)
  const drawn = ref(0)
  const Host = defineComponent(() => {
    const list = ref<HTMLElement | null>(null)
    used = useRowsInDocument(list, keys)
    return () => {
      void drawn.value
      const { start, end } = used.win.value
      const rows = keys.value.slice(start, end)
      return h('ul', { ref: list }, rows.map((k) => h('li', { class: 'row', key: k, 'data-key': k })))
    }
  })
  app = createApp(Host)
  app.mount(box)
  const ul = box.querySelector('ul')!
  holds(ul)
  return {
    keys,
    box,
    /** Draws the rows again, measuring them. */
    redraw: () => drawn.value++,
    get win() {
      return used.win.value
    },
    /** Where row `r` stands below the box's top. */
    onScreen(r: number) {
      const w = used.win.value
      let y = w.top - box.scrollTop
      for (let i = w.start; i < r; i++) y += (tall.get(keys.value[i]) ?? 86) + GAP
      for (let i = w.start; i > r; i--) y -= (tall.get(keys.value[i - 1]) ?? 86) + GAP
      return y
    },
  }
}

/** The scroll events answered and the frames after them drawn. */
const settled = async () => {
  for (let i = 0; i < 3; i++) {
    await new Promise((r) => setTimeout(r, 20))
    await new Promise((r) => requestAnimationFrame(r))
    await nextTick()
  }
}

describe('a list grown while it is scrolled', () => {
  // rows held, where in the scroll range the box is (its share), pages added one after another
  it.each([
    ['taller than the range, at its bottom', 200_000, 1, 3],
    ['taller than the range, half way', 200_000, 0.5, 2],
    // Each pixel of the range moves a million rows by six: the engine's whole pixels must not.
    ['a million rows, a third of the way', 1_000_000, 1 / 3, 2],
    ['just short of the range, at its bottom, grown past it', Math.floor(MOST_PX / PITCH) - 20, 1, 2],
  ])('%s: the row at the top stays where it was on the screen', async (_, rows, where, pages) => {
    const l = mount_list(rows)
    const range = Math.min(rows * PITCH - 2, MOST_PX)
    l.box.scrollTop = where * (range - HEIGHT)
    await settled()
    if (where === 1) expect(l.win.end).toBe(rows)
    const top = l.win.start + Math.ceil(HEIGHT / PITCH) + 1
    const y = l.onScreen(top)
    for (let p = 1; p <= pages; p++) {
      l.keys.value = [...l.keys.value, ...Array.from({ length: PAGE }, (_, i) => `n${p}-${i}`)]
      await settled()
      expect(Math.abs(l.onScreen(top) - y)).toBeLessThan(1)
      // The list's end is no longer in the document: the next page is not asked for until
      // the user scrolls down to the rows just added.
      expect(l.win.end).toBeLessThan(l.keys.value.length)
    }
  })
})

it('in a list taller than the range, a row above the screen measured taller moves no row on it', async () => {
  const l = mount_list(200_000)
  l.box.scrollTop = (MOST_PX - HEIGHT) / 3
  await settled()
  const { start } = l.win
  const top = start + Math.ceil(HEIGHT / PITCH) + 1
  const y = l.onScreen(top)
  // Taller by enough to move the guess for every row not measured.
  tall.set(l.keys.value[start], 86 + 60)
  l.redraw()
  await settled()
  expect(Math.abs(l.onScreen(top) - y)).toBeLessThan(1)
})
