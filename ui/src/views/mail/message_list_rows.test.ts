// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest'
import { createApp, h, nextTick, type App } from 'vue'
import type { ListRow } from '../../lib/types'
import MessageList from './MessageList.vue'
import { scroll_box } from './scroll_box_fixture'

// jsdom lays nothing out: the scrolling box is 800 px tall, answers a new position with a scroll
// event, and the list stands where the box is scrolled to; every row is the guess (86 px and a
// gap of 2), so a screen holds 10 rows and the window a screen more on each side.
const HEIGHT = 800
const ROWS = 2000

function row(uid: number): ListRow {
  return {
    account_id: 'a', folder: 'INBOX', uid, subject: `Porada ${uid}`, from_name: 'Mária Kováčová',
    from_email: 'maria@example.sk', date: '2026-12-01T10:42:00Z', seen: true, flagged: false,
    snippet: 'posielam podklady', size: 1000, has_attachments: false, message_id: `<${uid}@example.sk>`, thread_id: String(uid),
  }
}

let app: App | null = null
let box: HTMLElement | null = null
afterEach(() => {
  app?.unmount()
  box?.remove()
  app = box = null
})

function mount() {
  const made = scroll_box(HEIGHT)
  const scroller = (box = made.box)
  document.body.appendChild(scroller)
  const rows = Array.from({ length: ROWS }, (_, i) => row(ROWS - i))
  app = createApp({
    render: () => h(MessageList, { rows, viewFolder: 'INBOX', openKey: null, selection: new Set<string>(), accounts: [] }),
  })
  app.mount(scroller)
  made.holds(scroller.querySelector('ul')!)
  const drawn = () => [...scroller.querySelectorAll<HTMLElement>('li.row')].map((li) => Number(li.getAttribute('aria-posinset')) - 1)
  return { scroller, drawn }
}

const frame = () => new Promise((r) => requestAnimationFrame(r))
/** The scroll event answered and its frame run: what the next paint shows. */
async function scrolled() {
  await new Promise((r) => setTimeout(r, 0))
  await frame()
  await nextTick()
}
/** The painted frame's timer and a frame after it. */
async function later() {
  for (let i = 0; i < 3; i++) {
    await frame()
    await new Promise((r) => setTimeout(r, 0))
    await nextTick()
  }
}

// where the box is scrolled from and to (in rows), and what the first frame there draws
it.each([
  // Far away, each row drawn would be new: the screen's rows first, the rest once it is painted.
  ['a jump far down', 100, 1000, [1000, 1010]],
  ['a jump back up', 1000, 400, [400, 410]],
  // Rows already drawn stay and the window moves as it did.
  ['a scroll by half a screen', 1000, 1005, [995, 1015]],
])('%s: the first frame draws the rows it shows', async (_, from, to, [first, last]) => {
  const l = mount()
  l.scroller.scrollTop = from * 88
  await scrolled()
  await later()
  const before = l.drawn()
  expect(before.length).toBeGreaterThan(25)
  l.scroller.scrollTop = to * 88
  await scrolled()
  const now = l.drawn()
  expect(now[0]).toBeLessThanOrEqual(first)
  expect(now[now.length - 1]).toBeGreaterThanOrEqual(last - 1)
  const kept = now.filter((i) => before.includes(i)).length
  if (kept === 0) expect(now.length).toBeLessThanOrEqual(11)
  else expect(now.length).toBeGreaterThan(25)
  // Once painted, the rows around the screen are drawn as before the jump.
  await later()
  expect(l.drawn().length).toBeGreaterThan(25)
  expect(l.drawn()).toContain(to - 5)
  expect(l.drawn()).toContain(to + 15)
})

// The list's first rows come as a jump does: the first frame lays out the screen's rows only,
// and the rows a screen below follow once it is painted.
it('the first frame draws the screen of the first rows, the rest once it is painted', async () => {
  const l = mount()
  await nextTick()
  const first = l.drawn()
  expect(first[0]).toBe(0)
  expect(first.length).toBeGreaterThanOrEqual(9)
  expect(first.length).toBeLessThanOrEqual(11)
  await later()
  expect(l.drawn()[0]).toBe(0)
  expect(l.drawn()).toContain(15)
  expect(l.drawn().length).toBeGreaterThan(18)
})
