import { describe, expect, it } from 'vitest'
import { computed, ref, shallowRef, triggerRef } from 'vue'
import { GROUP, shown_list, type ListInputs, type SortKey, type TimeFilter } from '../lib/mail_list'
import type { Account, MessageSummary, Profile } from '../lib/types'
import { summary } from './fake_bridge'
import { useShownList } from './mailbox_shown'

const account = (id: string) => ({ id, email: `${id}@x.sk` }) as Account

/** The list as shown over `rows`, with its inputs set as a user would. */
function shownOver(rows: MessageSummary[], p: { threads?: boolean; search?: string; sort?: SortKey; time?: TimeFilter; from?: string; group?: boolean } = {}) {
  const profile = { appearance: { threads: p.threads ?? true }, account_groups: { 'a1@x.sk': 'g' } } as unknown as Profile
  const inp = {
    rows: shallowRef(rows),
    view: shallowRef(p.group ? { account: 'g', folder: GROUP } : { account: 'a1', folder: 'INBOX' }),
    accounts: shallowRef([account('a1'), account('a2')]),
    profile: shallowRef<Profile | null>(profile),
    folders: {},
    syncing: ref(false),
    loadError: ref(''),
    pageSize: ref(100),
    storage: null,
  }
  const s = useShownList(inp)
  s.search.value = p.search ?? ''
  s.sortBy.value = p.sort ?? 'date_desc'
  s.timeFilter.value = p.time ?? 'all'
  s.timeFrom.value = p.from ?? ''
  const whole = (): ListInputs => ({
    rows: inp.rows.value, view: inp.view.value, search: s.search.value, accounts: inp.accounts.value, profile,
    time: s.timeFilter.value, from: s.timeFrom.value, to: '', sort: s.sortBy.value,
  })
  return { rows: inp.rows, shown: s.shown, shownVersion: s.shownVersion, whole }
}

// Two pages of a folder, newest first. Thread "far" has a message on each page, and a2's rows
// share a1's thread ids, which are other threads.
const first = Array.from({ length: 30 }, (_, i) => summary(60 - i, { thread_id: i === 0 ? 'far' : i === 5 ? 'near' : '' }))
first[6] = summary(54, { thread_id: 'near' })
first[8] = summary(52, { account_id: 'a2', thread_id: 'far' })
const second = Array.from({ length: 30 }, (_, i) => summary(30 - i, { thread_id: i === 20 ? 'far' : '', seen: i % 3 === 0 }))

describe('a page added below the list', () => {
  it.each([
    ['threads', {}],
    ['no threads', { threads: false }],
    ['the search box', { search: 'správa 2' }],
    ['a custom time span', { time: 'custom' as const, from: '2026-01-10' }],
    ['a group', { group: true }],
    ['another order (worked out whole)', { sort: 'unread' as const }],
    ['a filter that moves with the clock (worked out whole)', { time: '30' as const }],
  ])('shows what the whole list shows: %s', (_, p) => {
    const l = shownOver(first, p)
    void l.shown.value
    l.rows.value = [...first, ...second]
    expect(l.shown.value).toEqual(shown_list(l.whole()))
  })

  // The rows grown in place (the same array, longer), as a page below comes.
  it.each<[string, { threads?: boolean; search?: string; sort?: SortKey }]>([
    ['threads', {}],
    ['no threads', { threads: false }],
    ['the search box', { search: 'správa 2' }],
    ['another order (worked out whole)', { sort: 'unread' }],
  ])('rows grown in place are shown, and what reads the list is told: %s', (_, p) => {
    const l = shownOver(first.slice(), p)
    const count = computed(() => l.shown.value.length)
    void count.value
    const version = l.shownVersion.value
    l.rows.value.push(...second)
    triggerRef(l.rows)
    expect(l.shown.value).toEqual(shown_list(l.whole()))
    expect(count.value).toBe(l.shown.value.length)
    // A list grown in place moves the version for a reader handed the array itself.
    const inPlace = p.sort === undefined
    expect(l.shownVersion.value !== version).toBe(inPlace)
  })

  it('reads none of the rows shown before it but the thread row it joins', () => {
    let reads = 0
    const watched = first.map((m) => (m.thread_id === 'far' && m.account_id === 'a1' ? m : new Proxy(m, { get: (t, k) => (reads++, Reflect.get(t, k)) })))
    const l = shownOver(watched, { search: 'správa' })
    const before = l.shown.value
    reads = 0
    l.rows.value = [...watched, ...second]
    const after = l.shown.value
    expect(reads).toBe(0)
    expect(after[0].thr?.map((m) => m.uid)).toEqual([60, 10])
    // The rows before it are the same objects, so what each row shows is not worked out again.
    expect(after.slice(1, before.length)).toEqual(before.slice(1))
    expect(after.slice(1, before.length).every((r, i) => r === before[i + 1])).toBe(true)
  })

  // Reading a message or starring it gives the list a copy of its row with the new flag.
  it.each([
    ['a message alone', 29, {}],
    ['the first message of a thread', 0, {}],
    ['a later message of a thread', 6, {}],
    ['a row with threads off', 29, { threads: false }],
    ['a row the search box hides', 29, { search: 'správa 5' }],
  ])('a row changed in place is read alone and shown as the whole list shows it: %s', (_, at, p) => {
    let reads = 0
    const watched = first.map((m, i) => (i === at || m.thread_id ? m : new Proxy(m, { get: (t, k) => (reads++, Reflect.get(t, k)) })))
    const l = shownOver(watched, p)
    void l.shown.value
    reads = 0
    const next = watched.slice()
    next[at] = { ...first[at], seen: !first[at].seen, flagged: true }
    l.rows.value = next
    const after = l.shown.value
    expect(reads).toBe(0)
    expect(after).toEqual(shown_list(l.whole()))
  })
})

