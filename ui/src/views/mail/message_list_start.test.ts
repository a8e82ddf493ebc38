// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, shallowRef, type App } from 'vue'
import type { ListRow } from '../../lib/types'

// What the start probe was told, and how many rows the document held at that moment: the
// probe takes the moment of its call as "the list in the document".
const told: { rows: number; inDocument: number }[] = []
vi.mock('../../lib/start_probe', () => ({
  report_first_list: (rows: number) => told.push({ rows, inDocument: document.querySelectorAll('li.row').length }),
  start_phase: () => {},
}))
const { default: MessageList } = await import('./MessageList.vue')

function row(uid: number): ListRow {
  return {
    account_id: 'a',
    folder: 'INBOX',
    uid,
    subject: `Porada ${uid}`,
    from_name: 'Mária Kováčová',
    from_email: 'maria@example.sk',
    date: '2026-12-01T10:42:00Z',
    seen: false,
    flagged: false,
    snippet: 'posielam podklady',
    size: 1000,
    has_attachments: false,
    message_id: `<${uid}@example.sk>`,
    thread_id: String(uid),
  }
}

let app: App | null = null
let host: HTMLElement | null = null
afterEach(() => {
  app?.unmount()
  host?.remove()
  app = host = null
  told.length = 0
})

function mount(rows: ListRow[]) {
  const shown = shallowRef(rows)
  host = document.createElement('div')
  host.className = 'list-scroll'
  document.body.appendChild(host)
  app = createApp({
    render: () =>
      h(MessageList, { rows: shown.value, viewFolder: 'INBOX', openKey: null, selection: new Set<string>(), accounts: [] }),
  })
  app.mount(host)
  return shown
}

// The list is told to the probe with its rows in the document, whether they were there when the
// list was set up (the shell waits for the first rows) or came after it.
it.each([
  ['rows given when the list is set up', true],
  ['rows coming after the list is mounted', false],
])('the first list is told once its rows are in the document: %s', async (_, atOnce) => {
  const rows = Array.from({ length: 5 }, (_, i) => row(i + 1))
  const shown = mount(atOnce ? rows : [])
  if (!atOnce) shown.value = rows
  await nextTick()
  const first = told.find((t) => t.rows > 0)
  expect(first).toEqual({ rows: 5, inDocument: 5 })
})
