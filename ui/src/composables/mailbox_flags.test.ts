// @vitest-environment jsdom
// A star or read mark the user sets while a list answer is on its way (a sync, a band's page,
// the background inbox check) stays when that answer lands: the answer was asked before it.
// An answer asked after it is the server's word, another client's change included.
import { beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { api } from '../lib/api'
import { make_inbox_check } from '../lib/background'
import { ALL, type BulkAction, type View } from '../lib/mail_list'
import type { MessageSummary } from '../lib/types'
import { useAiSearch } from '../views/mail/ai_search'
import { useBulk } from '../views/mail/bulk'
import { deferred, folder_answers, settle, summary, type FakeBridge } from './fake_bridge'
import { mailbox_fixture } from './mailbox_fixture'
import type { Mailbox } from './mailbox'

const INBOX_VIEW: View = { account: 'a1', folder: 'INBOX' }
const ALL_VIEW: View = { account: '*', folder: ALL }
const N = 3_000

type Late = ReturnType<typeof deferred<void>>
type Answers = FakeBridge['answers']

/**
 * A list path: the view it lands in, the uid of its newest row, and its answers (`rows`, the
 * newest as the server holds them), how it is held until `late` resolves, and how the window
 * asks it (its promise lands it).
 */
interface ListPath {
  view: View
  top: number
  answers: (rows: MessageSummary[]) => Answers
  hold: (a: Answers, late: Late) => void
  ask: (mb: Mailbox) => Promise<unknown>
}

const wait = <A extends unknown[]>(late: Late, plain: (...a: A) => unknown) => (...a: A) => late.promise.then(() => plain(...a))

/** The list of all inboxes, answered by their sync (the window's own, or the inbox check's). */
const ALL_INBOXES: Omit<ListPath, 'ask'> = {
  view: ALL_VIEW,
  top: 2,
  answers: (rows) => ({ sync_all_inboxes: { rows, zlyhania: [] }, cached_all: rows }),
  hold: (a, late) => (a.sync_all_inboxes = wait(late, () => ({ rows: a.cached_all, zlyhania: [] }))),
}

const PATHS: Record<string, ListPath> = {
  'a folder sync': {
    view: INBOX_VIEW,
    top: 2,
    answers: (rows) => ({ sync_folder: rows, cached_headers: rows }),
    hold: (a, late) => (a.sync_folder = wait(late, () => a.cached_headers)),
    ask: (mb) => mb.refresh(),
  },
  'a sync of all inboxes': { ...ALL_INBOXES, ask: (mb) => mb.refresh() },
  'the background inbox check': {
    ...ALL_INBOXES,
    ask: (mb) =>
      make_inbox_check({
        api,
        hasAccounts: () => true,
        syncing: () => false,
        got: mb.inboxChecked,
        asking: mb.asking,
        notify: async () => {},
      })(),
  },
  "a band's page (Home)": {
    view: INBOX_VIEW,
    top: N,
    answers: (rows) => {
      // The folder's newest rows are `rows`, its older ones below them; counted, it is a band.
      const folder = folder_answers(N)
      const page = (a: Record<string, unknown>) => {
        const got = folder.cached_headers(a)
        return got.map((m) => rows.find((r) => r.uid === m.uid) ?? m)
      }
      return { ...folder, cached_headers: page, sync_folder: (a: Record<string, unknown>) => page({ limit: a.limit }) }
    },
    hold: (a, late) => (a.cached_headers = wait(late, a.cached_headers as (x: Record<string, unknown>) => unknown)),
    ask: (mb) => mb.jump('newest'),
  },
}

// The change and the rows' flags as the server holds them before it.
const CHANGES: [BulkAction, Partial<MessageSummary>, keyof MessageSummary, boolean][] = [
  ['flag', {}, 'flagged', true],
  ['unflag', { flagged: true }, 'flagged', false],
  ['seen', {}, 'seen', true],
  ['unseen', { seen: true }, 'seen', false],
]

let f: ReturnType<typeof mailbox_fixture>
beforeEach(() => {
  f = mailbox_fixture()
  f.fake.answers.get_profile = { appearance: { threads: false } }
  f.fake.answers.bulk = (a) => (a.refs as unknown[]).length
})

/** The window with `path`'s view open and synced, its rows `rows` as the server holds them. */
async function opened(path: ListPath, rows: MessageSummary[]) {
  Object.assign(f.fake.answers, path.answers(rows))
  const mb = f.mailbox()
  await mb.load()
  mb.start()
  await settle()
  await mb.openView(path.view)
  await settle()
  const b = useBulk(mb, { toast: () => {}, confirm: () => {}, title: () => '' })
  return { mb, b }
}
const row_of = (mb: Mailbox, uid: number) => mb.rows.value.find((r) => r.uid === uid)

describe.each(Object.entries(PATHS))('%s', (_, path) => {
  const TOP = path.top
  const rows = (over: Partial<MessageSummary>) => [summary(TOP, over), summary(TOP - 1, over)]

  it.each(CHANGES)('asked before "%s" and answered after it, the change stays', async (act, before, field, value) => {
    const { mb, b } = await opened(path, rows(before))
    const late = deferred<void>()
    path.hold(f.fake.answers, late)
    const landing = path.ask(mb)
    await settle()
    await b.runBulk(act, [row_of(mb, TOP)!], true)
    expect(row_of(mb, TOP)?.[field]).toBe(value)
    late.resolve()
    await landing
    await settle()
    expect(row_of(mb, TOP)?.[field]).toBe(value)
    // The row beside it shows what the answer said.
    expect(row_of(mb, TOP - 1)?.[field]).toBe(!value)
  })

  it('an answer asked after the change is the server\'s word: another client took the star off', async () => {
    const { mb, b } = await opened(path, rows({}))
    await b.runBulk('flag', [row_of(mb, TOP)!], true)
    expect(row_of(mb, TOP)?.flagged).toBe(true)
    await path.ask(mb)
    await settle()
    expect(row_of(mb, TOP)?.flagged).toBe(false)
  })

  it('a star the server refused does not stick over an answer asked before it', async () => {
    const { mb, b } = await opened(path, rows({}))
    const late = deferred<void>()
    path.hold(f.fake.answers, late)
    const landing = path.ask(mb)
    await settle()
    f.fake.answers.bulk = new Error('Server odmietol zmenu.')
    await b.runBulk('flag', [row_of(mb, TOP)!], true)
    late.resolve()
    await landing
    await settle()
    expect(row_of(mb, TOP)?.flagged).toBe(false)
  })
})

it('a message opened (so read) while a sync is on its way stays read when the sync lands', async () => {
  const path = PATHS['a folder sync']
  const { mb } = await opened(path, [summary(6), summary(5)])
  const late = deferred<void>()
  path.hold(f.fake.answers, late)
  const landing = path.ask(mb)
  await settle()
  mb.markSeenLocally(row_of(mb, 6)!)
  late.resolve()
  await landing
  expect([row_of(mb, 6)?.seen, row_of(mb, 5)?.seen]).toEqual([true, false])
})

// Two answers on their way at once, the older landing last: the newer one, asked after the
// change, had the server's word, and the older one does not take it back.
it.each([
  ['a sync of all inboxes, then the inbox check', 'a sync of all inboxes', PATHS['the background inbox check']],
  ["a band's page, then a sync", "a band's page (Home)", PATHS['a folder sync']],
])('%s: the older answer landing last keeps what the newer one said', async (_, first, then) => {
  const path = PATHS[first]
  const { mb, b } = await opened(path, [summary(path.top), summary(path.top - 1)])
  const late = deferred<void>()
  path.hold(f.fake.answers, late)
  const older = path.ask(mb)
  await settle()
  await b.runBulk('flag', [row_of(mb, path.top)!], true)
  // Another client takes the star off again; the answer asked now says so.
  Object.assign(f.fake.answers, path.answers([summary(path.top), summary(path.top - 1)]))
  await then.ask(mb)
  await settle()
  expect(row_of(mb, path.top)?.flagged).toBe(false)
  late.resolve()
  await older
  await settle()
  expect(row_of(mb, path.top)?.flagged).toBe(false)
})

it('a search asked before a star and answered after it shows the row starred', async () => {
  const { mb, b } = await opened(PATHS['a folder sync'], [summary(2), summary(1)])
  const late = deferred<void>()
  f.fake.answers.ai_hladanie = { vysvetlenie: 'správy' }
  f.fake.answers.hladaj_filtrom = () => late.promise.then(() => [[summary(2), summary(1)], ''])
  const search = useAiSearch({ search: ref('správy'), view: mb.view, show: mb.showFound, asking: mb.asking, toast: () => {}, reopen: () => {} })
  const landing = search.aiSearch()
  await settle()
  await b.runBulk('flag', [row_of(mb, 2)!], true)
  late.resolve()
  await landing
  expect([row_of(mb, 2)?.flagged, row_of(mb, 1)?.flagged]).toEqual([true, false])
})
