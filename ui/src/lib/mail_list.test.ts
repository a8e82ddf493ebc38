import { describe, expect, it } from 'vitest'
import {
  bulk_targets,
  clamp_side,
  effective_action,
  expand,
  folder_label,
  key_index,
  list_end,
  message_key,
  older_exist,
  pick,
  select_all,
  shown_list,
  view_title,
  with_inbox_check,
  type ListInputs,
} from './mail_list'
import type { Account, FolderInfo, MessageSummary } from './types'

const msg = (p: Partial<MessageSummary>): MessageSummary => ({
  account_id: 'a', folder: 'INBOX', uid: 1, subject: '', from_name: '', from_email: '', date: '', seen: true,
  flagged: false, snippet: '', size: 0, has_attachments: false, message_id: '', thread_id: '', ...p,
})
const acc = (id: string, email: string): Account => ({
  id, email, name: '', imap_host: '', imap_port: 993, imap_security: 'tls', smtp_host: '', smtp_port: 465,
  smtp_security: 'tls', username: '', color: '', created_at: '',
})
const base = (rows: MessageSummary[], p: Partial<ListInputs> = {}): ListInputs => ({
  rows, view: { account: 'a', folder: 'INBOX' }, search: '', accounts: [], profile: null, time: 'all', sort: 'date_desc', ...p,
})

describe('threads', () => {
  it('same thread id in one account is one row of two, in two accounts two rows', () => {
    const rows = [
      msg({ uid: 3, thread_id: 't' }), msg({ uid: 2, thread_id: 't', seen: false }), msg({ uid: 1, account_id: 'b', thread_id: 't' }),
    ]
    const shown = shown_list(base(rows))
    expect(shown.map((r) => [r.uid, r.thr?.map((m) => m.uid)])).toEqual([[3, [3, 2]], [1, undefined]])
    expect(expand(shown).map((m) => m.uid)).toEqual([3, 2, 1])
  })
  // A folder of a million rows is mostly threads of one: copying each (and deleting its
  // thread list again, which leaves V8 a slow dictionary object) doubled the list's memory and
  // took seconds on every change of the list.
  it('a message alone in its thread is the row itself, not a copy of it', () => {
    const rows = [msg({ uid: 3, thread_id: 't' }), msg({ uid: 2, thread_id: 't' }), msg({ uid: 1, thread_id: 'u' }), msg({ uid: 0 })]
    const shown = shown_list(base(rows))
    expect(shown.slice(1)).toEqual([rows[2], rows[3]])
    expect(shown[1]).toBe(rows[2])
    expect(shown[2]).toBe(rows[3])
    expect(shown[0]).not.toBe(rows[0])
    expect(rows.some((m) => 'thr' in m)).toBe(false)
  })
  it('are off when the profile says so and in the flagged view', () => {
    const rows = [msg({ uid: 2, thread_id: 't' }), msg({ uid: 1, thread_id: 't' })]
    expect(shown_list(base(rows, { profile: { appearance: { threads: false } } })).length).toBe(2)
    expect(shown_list(base(rows, { view: { account: '*', folder: '__star__' } })).length).toBe(2)
    expect(shown_list(base(rows, { profile: { appearance: {} } })).length).toBe(1)
  })
})

describe('filters and sort', () => {
  const now = new Date(2026, 5, 10, 12)
  const rows = [
    msg({ uid: 4, subject: 'Žaba', from_name: 'Čaba', date: new Date(2026, 5, 10, 9).toISOString(), seen: true }),
    msg({ uid: 3, subject: 'abeceda', from_email: 'zz@x', date: new Date(2026, 5, 8).toISOString(), seen: false }),
    msg({ uid: 2, subject: 'Cesta', from_name: 'Adam', date: new Date(2026, 4, 20).toISOString(), seen: false }),
    msg({ uid: 1, subject: 'čas', from_name: 'Hana', date: new Date(2026, 0, 1).toISOString() }),
  ]
  const uids = (p: Partial<ListInputs>) => shown_list(base(rows, { now, ...p })).map((r) => r.uid)
  it.each([
    ['search in subject and sender', { search: '  ČABA ' }, [4]],
    ['search without accents and case', { search: 'CAS' }, [1]],
    ['today', { time: 'today' as const }, [4]],
    ['7 days', { time: '7' as const }, [4, 3]],
    ['30 days', { time: '30' as const }, [4, 3, 2]],
    ['custom range, end day included', { time: 'custom' as const, from: '2026-05-20', to: '2026-06-08' }, [3, 2]],
    ['oldest first', { sort: 'date_asc' as const }, [1, 2, 3, 4]],
    ['unread first, then newest', { sort: 'unread' as const }, [3, 2, 4, 1]],
    ['sender with Slovak collation', { sort: 'from' as const }, [2, 4, 1, 3]],
    ['subject with Slovak collation', { sort: 'subject' as const }, [3, 2, 1, 4]],
  ])('%s', (_n, p, want) => expect(uids(p)).toEqual(want))

  it('a group view keeps the accounts of the group', () => {
    const r = [msg({ uid: 1, account_id: 'a' }), msg({ uid: 2, account_id: 'b' })]
    const shown = shown_list(base(r, {
      view: { account: 'g1', folder: '__group__' },
      accounts: [acc('a', 'Jana@X.sk'), acc('b', 'p@y')],
      profile: { account_groups: { 'jana@x.sk': 'g1' } },
    }))
    expect(shown.map((m) => m.uid)).toEqual([1])
  })
})

describe('selection', () => {
  const shown = [1, 2, 3, 4].map((uid) => msg({ uid }))
  const k = (uid: number) => `a|INBOX|${uid}`
  it('shift with no anchor picks only the row', () => {
    expect([...pick(new Set(), null, shown, k(3), true).selection]).toEqual([k(3)])
  })
  it('shift adds the range from the anchor', () => {
    const s = pick(new Set([k(4)]), k(4), shown, k(2), true)
    expect([...s.selection].sort()).toEqual([k(2), k(3), k(4)])
    expect(s.anchor).toBe(k(2))
  })
  it('select all, then none', () => {
    const all = select_all(new Set(), shown)
    expect(all.size).toBe(4)
    expect(select_all(all, shown).size).toBe(0)
  })
})

describe('bulk inputs', () => {
  const folders: Record<string, FolderInfo[]> = {
    a: [
      { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 0 },
      { name: 'Trash', display: 'Trash', delimiter: '/', role: 'Trash', unread: 0, total: 0 },
      { name: '[G]/All', display: '[G]/All', delimiter: '/', role: 'All', unread: 0, total: 0 },
    ],
  }
  it('trash on messages all in the bin becomes delete', () => {
    const bin = [1, 2, 3].map((uid) => msg({ uid, folder: 'Trash' }))
    expect(effective_action('trash', bin, folders)).toBe('delete')
    expect(effective_action('trash', [...bin, msg({ uid: 9 })], folders)).toBe('trash')
  })
  it('targets name existing roles only, Archive falling back to All', () => {
    expect(bulk_targets(['a', 'a', 'b'], folders)).toEqual({ 'a:Archive': '[G]/All', 'a:Trash': 'Trash' })
  })
})

it('folder labels by role, else the last segment', () => {
  const f = (role: string, display: string, delimiter = '/'): FolderInfo =>
    ({ name: display, display, delimiter, role, unread: 0, total: 0 })
  expect(folder_label(f('Sent', 'Sent Items'))).toBe('Odoslané')
  expect(folder_label(f('', 'Práca/Klienti/Lipa'))).toBe('Lipa')
  expect(folder_label(f('', 'A.B', '.'))).toBe('B')
  expect(folder_label(f('Snoozed', 'x'))).toBe('Odložené (server)')
})

it('titles of the views', () => {
  expect(view_title(null, {}, null)).toBe('Tarvion')
  expect(view_title({ account: '*', folder: '__all__' }, {}, null)).toBe('Všetky doručené')
  expect(view_title({ account: 'g', folder: '__group__' }, {}, { groups: [] })).toBe('Skupina')
  expect(view_title({ account: 'a', folder: 'INBOX' }, {}, null)).toBe('Doručené')
})

it('message key and column limits', () => {
  expect(message_key(msg({ account_id: 'x', folder: 'F/G', uid: 5 }))).toBe('x|F/G|5')
  expect(clamp_side(252 + 500)).toBe(420)
  expect(clamp_side(10)).toBe(180)
})

describe('list_end', () => {
  const row = (uid: number, date: string) => ({ uid, date }) as MessageSummary
  it.each([
    ['an empty list', [], undefined],
    ['the lowest date, wherever it stands', [row(9, '2024-03-02'), row(2, '2024-03-01'), row(5, '2024-03-03')], { date: '2024-03-01', uid: 2 }],
    ['equal dates: the lower UID', [row(4, '2024-03-01'), row(3, '2024-03-01'), row(8, '2024-03-01')], { date: '2024-03-01', uid: 3 }],
    ['an empty date sorts below every other', [row(1, ''), row(2, '2024-03-01')], { date: '', uid: 1 }],
  ] as const)('%s', (_n, rows, want) => expect(list_end(rows)).toEqual(want))
})

describe('older_exist', () => {
  const inbox = (total: number): FolderInfo => ({ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total })
  const archive = (total: number): FolderInfo => ({ name: 'Archív', display: 'Archív', delimiter: '/', role: 'Archive', unread: 0, total })
  const folders = { a1: [inbox(250), archive(40)], a2: [inbox(60)] }
  it.each([
    ['a full first page', { account: '*', folder: '__all__' }, 100, 100, {}, true],
    ['a short page of all inboxes with more on the servers', { account: '*', folder: '__all__' }, 99, 100, folders, true],
    ['every inbox message held', { account: '*', folder: '__all__' }, 310, 400, folders, false],
    ['a short folder page with more in the folder', { account: 'a1', folder: 'INBOX' }, 99, 100, folders, true],
    ['the whole folder held', { account: 'a1', folder: 'Archív' }, 40, 100, folders, false],
    ['folders not loaded yet', { account: 'a1', folder: 'INBOX' }, 99, 100, {}, false],
    ['the starred, even full', { account: '*', folder: '__star__' }, 300, 100, folders, false],
    ['no view', null, 0, 100, folders, false],
  ] as const)('%s', (_n, v, rows, page, f, want) => expect(older_exist(v, rows, page, f)).toBe(want))
})

describe('the inbox check over the list of all inboxes', () => {
  // Row n is n hours old; the list holds 250 of them, newest first.
  const row = (n: number) =>
    msg({ uid: 1000 - n, date: new Date(Date.UTC(2026, 11, 1) - n * 3600_000).toISOString() })
  const rows = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => row(from + i))
  const uids = (l: MessageSummary[]) => l.map((m) => m.uid)
  const list = rows(0, 250)

  it('keeps the older part of a longer list below the newest rows it answers', () => {
    // One new message came (an hour "ahead"), one of the newest was moved away on the server.
    const fresh = row(-1)
    const inbox = [fresh, ...rows(0, 60).filter((m) => m.uid !== 1000 - 7)]
    const got = with_inbox_check(list, inbox, 60)
    expect(got).toHaveLength(250)
    expect(uids(got)).toEqual([fresh.uid, ...uids(rows(0, 60)).filter((u) => u !== 993), ...uids(rows(60, 250))])
  })

  it('takes the answer whole when it is shorter than asked (it holds every inbox row) or the list is no longer', () => {
    expect(uids(with_inbox_check(list, rows(0, 59), 60))).toEqual(uids(rows(0, 59)))
    expect(uids(with_inbox_check(rows(0, 40), rows(0, 60), 60))).toEqual(uids(rows(0, 60)))
    expect(with_inbox_check(list, [], 60)).toEqual([])
  })
})

describe('key_index', () => {
  const rows = [msg({ uid: 7 }), msg({ uid: 7, folder: 'A|B' }), msg({ uid: 7, account_id: 'b' }), msg({ uid: 70 })]
  it.each([
    ['a|INBOX|7', 0],
    ['a|A|B|7', 1],
    ['b|INBOX|7', 2],
    ['a|INBOX|70', 3],
    ['a|INBOX|8', -1],
    ['a|A|7', -1],
    ['nonsense', -1],
  ])('finds %s where message_key names it', (key, at) => {
    expect(key_index(rows, key)).toBe(at)
    expect(rows.findIndex((r) => message_key(r) === key)).toBe(at)
  })
  it('finds nothing for no key', () => expect(key_index(rows, null)).toBe(-1))
})
