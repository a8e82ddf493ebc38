// The main window's message list without the DOM: views, folder labels, the shown list
// (search, group, time filter, sort, threads), selection and the inputs of bulk actions.

import { bezdia } from './fold'
import { compare_sk } from './format'
import type { Account, FolderInfo, InboxCursor, ListRow, MessageSummary, Profile, Ref } from './types'

export interface View {
  account: string
  folder: string
}

export const ALL = '__all__'
export const STAR = '__star__'
export const CAL = '__cal__'
export const CON = '__con__'
export const NOTIF = '__notif__'
export const SNOOZE = '__snooze__'
export const OUTBOX = '__outbox__'
export const GROUP = '__group__'
export const MPOSTA = '__mposta__'

export const FIXED_TITLES: Record<string, string> = {
  [ALL]: 'Všetky doručené',
  [STAR]: 'S hviezdičkou',
  [CAL]: 'Kalendár',
  [CON]: 'Kontakty',
  [NOTIF]: 'Upozornenia z Kabrixa',
  [SNOOZE]: 'Odložené',
  [OUTBOX]: 'Naplánované',
}

export const message_key = (m: { account_id: string; folder: string; uid: number }) =>
  `${m.account_id}|${m.folder}|${m.uid}`

/**
 * The place of the row with `key` (message_key) in `rows`, -1 when none has it. Each row is
 * compared by its parts: no key is built for each row of a long list.
 */
export function key_index(rows: readonly { account_id: string; folder: string; uid: number }[], key: string | null): number {
  if (!key) return -1
  const a = key.indexOf('|')
  const b = key.lastIndexOf('|')
  if (a < 0 || b === a) return -1
  const account = key.slice(0, a)
  const folder = key.slice(a + 1, b)
  const uid = Number(key.slice(b + 1))
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i]
    if (r.uid === uid && r.folder === folder && r.account_id === account) return i
  }
  return -1
}

const ROLE_LABELS: Record<string, [string, string]> = {
  INBOX: ['Doručené', 'inbox'],
  Sent: ['Odoslané', 'sent'],
  Drafts: ['Koncepty', 'drafts'],
  Trash: ['Kôš', 'trash'],
  Junk: ['Spam', 'spam'],
  Archive: ['Archív', 'archive'],
  All: ['Všetka pošta', 'all'],
  Snoozed: ['Odložené (server)', 'folder'],
}

export function folder_label(f: FolderInfo): string {
  const known = ROLE_LABELS[f.role]
  if (known) return known[0]
  const text = f.display || f.name
  if (!f.delimiter) return text
  const parts = text.split(f.delimiter)
  return parts[parts.length - 1] || text
}

export const folder_icon = (f: FolderInfo): string => ROLE_LABELS[f.role]?.[1] ?? 'folder'

export const PLACEHOLDER_FOLDERS: FolderInfo[] = [
  { name: 'INBOX', display: 'INBOX', role: 'INBOX', unread: 0, total: 0, delimiter: '/' },
]

export const folder_with_role = (folders: FolderInfo[] | undefined, role: string) =>
  folders?.find((f) => f.role === role)

/** Accounts whose lower-cased e-mail maps to the group. */
export function group_accounts(accounts: Account[], profile: Profile | null, groupId: string): Account[] {
  const map = profile?.account_groups ?? {}
  return accounts.filter((a) => map[a.email.toLowerCase()] === groupId)
}

export function view_title(
  view: View | null,
  folders: Record<string, FolderInfo[]>,
  profile: Profile | null,
  mailboxName?: (id: string) => string | undefined,
): string {
  if (!view) return 'Tarvion'
  if (FIXED_TITLES[view.folder]) return FIXED_TITLES[view.folder]
  if (view.folder === GROUP) return profile?.groups?.find((g) => g.id === view.account)?.name || 'Skupina'
  if (view.folder === MPOSTA) return mailboxName?.(view.account) || 'Kabrix pošta'
  const f = (folders[view.account] ?? PLACEHOLDER_FOLDERS).find((x) => x.name === view.folder)
  return f ? folder_label(f) : view.folder
}

export type TimeFilter = 'all' | 'today' | '7' | '30' | 'custom'
export type SortKey = 'date_desc' | 'date_asc' | 'from' | 'subject' | 'unread'

export interface ListInputs {
  rows: MessageSummary[]
  view: View | null
  search: string
  accounts: Account[]
  profile: Profile | null
  time: TimeFilter
  from?: string
  to?: string
  sort: SortKey
  now?: Date
}

const NO_THREADS = new Set([STAR, CAL, CON, MPOSTA, SNOOZE, OUTBOX])
const time = (m: MessageSummary) => {
  const t = Date.parse(m.date)
  return Number.isNaN(t) ? 0 : t
}

/** Start of a "YYYY-MM-DD" date in local time. */
function dayStart(text: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text)
  if (!m) return NaN
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime()
}

/**
 * The rows the search box, the group and the time filter let through. Each row is judged by
 * itself, so a list grown at its end judges only the rows it gained (shown_grow.ts).
 */
export function filter_rows(rows: readonly MessageSummary[], inp: ListInputs): readonly MessageSummary[] {
  const q = bezdia(inp.search.trim())
  if (q) rows = rows.filter((m) => bezdia(`${m.subject} ${m.from_name} ${m.from_email}`).includes(q))
  if (inp.view?.folder === GROUP) {
    const ids = new Set(group_accounts(inp.accounts, inp.profile, inp.view.account).map((a) => a.id))
    rows = rows.filter((m) => ids.has(m.account_id))
  }
  const now = inp.now ?? new Date()
  if (inp.time === 'today') {
    const mid = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime()
    rows = rows.filter((m) => time(m) >= mid)
  } else if (inp.time === '7' || inp.time === '30') {
    const span = inp.time === '7' ? 604800000 : 2592000000
    rows = rows.filter((m) => time(m) >= now.getTime() - span)
  } else if (inp.time === 'custom') {
    const from = inp.from ? dayStart(inp.from) : NaN
    const to = inp.to ? dayStart(inp.to) + 86400000 : NaN
    rows = rows.filter((m) => {
      const t = time(m)
      return (Number.isNaN(from) || t >= from) && (Number.isNaN(to) || t < to)
    })
  }
  return rows
}

/** Whether the list shows threads: the setting, in every view but those of single messages. */
export const threads_on = (inp: ListInputs) => inp.profile?.appearance?.threads !== false && !(inp.view && NO_THREADS.has(inp.view.folder))

export function shown_list(inp: ListInputs): ListRow[] {
  const rows = sort_rows(filter_rows(inp.rows, inp), inp.sort)
  return threads_on(inp) ? group_threads(rows) : rows
}

/**
 * The list of all inboxes after the background inbox check answered `inbox`, the newest rows
 * of every inbox (`asked` of them or more). The check asks for fewer rows than a page, so its
 * answer is the list's newest part: the shown rows older than all of it stay, and only an
 * answer shorter than asked, which holds every cached inbox row, replaces the list whole.
 */
export function with_inbox_check(shown: MessageSummary[], inbox: MessageSummary[], asked: number): MessageSummary[] {
  if (inbox.length < asked) return inbox
  const oldest = inbox.reduce((t, m) => Math.min(t, Date.parse(m.date)), Infinity)
  const fresh = new Set(inbox.map(message_key))
  const older = shown.filter((m) => Date.parse(m.date) < oldest && !fresh.has(message_key(m)))
  return older.length === 0 ? inbox : [...inbox, ...older]
}

export function sort_rows(rows: readonly MessageSummary[], key: SortKey): MessageSummary[] {
  const r = rows.slice()
  switch (key) {
    case 'date_asc':
      return r.reverse()
    case 'from':
      return r.sort((a, b) => compare_sk(a.from_name || a.from_email, b.from_name || b.from_email))
    case 'subject':
      return r.sort((a, b) => compare_sk(a.subject, b.subject))
    case 'unread':
      return r.sort((a, b) => Number(a.seen) - Number(b.seen) || time(b) - time(a))
    default:
      return r
  }
}

/**
 * The rows as threads, each at its newest message's place. A message alone in its thread (most
 * of a long folder) is its own row, not a copy: a copy per row doubled a long list's memory.
 */
export const group_threads = (rows: readonly MessageSummary[]): ListRow[] => new Threads().add(rows)

/**
 * Threads kept between pages: rows added below those before join the threads already shown
 * (a thread whose messages lie far apart in the folder is still one row), and only the rows
 * added, and the thread rows they join, are worked on.
 */
export class Threads {
  // By account, then by the thread id the message already holds: no key is built per row.
  private byAccount = new Map<string, Map<string, number>>()
  private out: ListRow[] = []

  /**
   * The list with `rows` added below; a thread row that gains a message is a new object. With
   * `inPlace` the array handed out last grows (a page costs its own rows, not a copy of all
   * those held); otherwise it is left as it was and a new array is given.
   */
  add(rows: readonly MessageSummary[], inPlace = false): ListRow[] {
    const out = inPlace ? this.out : this.out.slice()
    // Thread rows made by this call, which it may grow in place: the earlier ones belong to
    // lists already handed out.
    const own = new Set<number>()
    for (const m of rows) {
      let threads = this.byAccount.get(m.account_id)
      if (!threads) this.byAccount.set(m.account_id, (threads = new Map()))
      const key = m.thread_id || `\u0000${m.folder}|${m.uid}`
      const at = threads.get(key)
      if (at === undefined) {
        threads.set(key, out.length)
        out.push(m)
        continue
      }
      const rep = out[at]
      if (own.has(at)) rep.thr!.push(m)
      else {
        own.add(at)
        out[at] = { ...rep, thr: rep.thr ? [...rep.thr, m] : [rep, m] }
      }
    }
    this.out = out
    return out
  }

  /**
   * The list with each message of `swap` (old row to new) in its place: the same message in the
   * same thread with other flags. Null when one of them is not in the list's threads.
   */
  replace(swap: ReadonlyMap<MessageSummary, MessageSummary>): ListRow[] | null {
    const out = this.out.slice()
    for (const [was, now] of swap) {
      const at = this.byAccount.get(was.account_id)?.get(was.thread_id || `\u0000${was.folder}|${was.uid}`)
      const rep = at === undefined ? undefined : out[at]
      if (at === undefined || !rep) return null
      if (!rep.thr) {
        if (rep !== was) return null
        out[at] = now
        continue
      }
      const i = rep.thr.indexOf(was)
      if (i < 0) return null
      const thr = rep.thr.slice()
      thr[i] = now
      // A thread row shows its first message's fields.
      out[at] = { ...(i === 0 ? now : rep), thr }
    }
    this.out = out
    return out
  }
}

/** Every message a row stands for: the row alone, or its whole thread. */
export const expand = (rows: ListRow[]): MessageSummary[] => rows.flatMap((r) => (r.thr ? r.thr : [r]))

// A row of a page asked with threads that is its thread's newest stands for the whole thread
// in the folder, of which the list holds that row alone; any other row stands for itself.
const stands_for = (m: ListRow) => (m.thread_newest && m.thread_count ? m.thread_count : 1)
const unseen_in = (m: ListRow) => !m.seen || (!!m.thread_newest && !!m.thread_unseen)

/** How many messages a row stands for, as its count tells: held or not. */
export const thread_size = (r: ListRow): number => (r.thr ? r.thr.reduce((n, m) => n + stands_for(m), 0) : stands_for(r))

/** Whether the messages a row stands for hold more than those it carries: its thread's rest is not held. */
export const thread_untold = (r: ListRow): boolean => thread_size(r) > (r.thr?.length ?? 1) && !!r.thread_id

/** How many messages the rows stand for, as their counts tell the user. */
export const told_size = (rows: ListRow[]) => rows.reduce((n, r) => n + thread_size(r), 0)

export const row_unseen = (r: ListRow) => unseen_in(r) || (r.thr?.some(unseen_in) ?? false)

/** A pick on a row: toggles it, or with Shift and an anchor adds the range between them. */
export function pick(
  selection: Set<string>,
  anchor: string | null,
  shown: ListRow[],
  key: string,
  shift: boolean,
): { selection: Set<string>; anchor: string } {
  const next = new Set(selection)
  const ai = key_index(shown, anchor)
  const ki = key_index(shown, key)
  if (shift && ai >= 0 && ki >= 0) {
    const [a, b] = ai < ki ? [ai, ki] : [ki, ai]
    for (let i = a; i <= b; i++) next.add(message_key(shown[i]))
  } else if (next.has(key)) next.delete(key)
  else next.add(key)
  return { selection: next, anchor: key }
}

export function select_all(selection: Set<string>, shown: ListRow[]): Set<string> {
  const all = shown.map(message_key)
  if (all.length > 0 && all.every((k) => selection.has(k))) return new Set()
  return new Set(all)
}

export type BulkAction = 'seen' | 'unseen' | 'flag' | 'unflag' | 'delete' | 'junk' | 'trash' | 'archive' | 'inbox'

/** "trash" on messages that already lie in a Trash or Junk folder deletes them for good. */
export function effective_action(
  action: BulkAction,
  targets: MessageSummary[],
  folders: Record<string, FolderInfo[]>,
): BulkAction {
  if (action !== 'trash' || targets.length === 0) return action
  const inBin = targets.every((m) => {
    const role = folders[m.account_id]?.find((f) => f.name === m.folder)?.role
    return role === 'Trash' || role === 'Junk'
  })
  return inBin ? 'delete' : action
}

export const refs_of = (msgs: MessageSummary[]): Ref[] =>
  msgs.map((m) => ({ account_id: m.account_id, folder: m.folder, uid: m.uid }))

/** Folder names per "{account}:{role}" for the accounts involved; Archive falls back to All. */
export function bulk_targets(accountIds: string[], folders: Record<string, FolderInfo[]>): Record<string, string> {
  const out: Record<string, string> = {}
  for (const id of new Set(accountIds)) {
    const list = folders[id]
    const archive = folder_with_role(list, 'Archive') ?? folder_with_role(list, 'All')
    if (archive) out[`${id}:Archive`] = archive.name
    const trash = folder_with_role(list, 'Trash')
    if (trash) out[`${id}:Trash`] = trash.name
    const junk = folder_with_role(list, 'Junk')
    if (junk) out[`${id}:Junk`] = junk.name
  }
  return out
}

export const LEAVING: ReadonlySet<BulkAction> = new Set(['archive', 'trash', 'delete', 'junk', 'inbox'])

export const BULK_TOASTS: Partial<Record<BulkAction, string>> = {
  archive: 'Archivované: {n}',
  trash: 'Do koša: {n}',
  junk: 'Do spamu: {n}',
  inbox: 'Presunuté do doručených: {n}',
  delete: 'Zmazané navždy: {n}',
}

/** The height of the lowest list row (the compact density's), in CSS pixels. */
export const MIN_ROW_PX = 56

/** Rows that fill a list as tall as the window, with two more for a partly shown last one. */
export const screen_rows = (windowHeight: number) => Math.ceil(Math.max(0, windowHeight) / MIN_ROW_PX) + 2

/** Column widths from a drag, within their limits. */
export const clamp_side = (w: number) => Math.min(420, Math.max(180, Math.round(w)))
export const clamp_list = (w: number) => Math.min(900, Math.max(280, Math.round(w)))

export function read_json<T>(store: Storage | null, key: string, fallback: T): T {
  try {
    const raw = store?.getItem(key)
    if (raw == null) return fallback
    const v = JSON.parse(raw)
    return v ?? fallback
  } catch {
    return fallback
  }
}

export function write_json(store: Storage | null, key: string, value: unknown): void {
  try {
    store?.setItem(key, JSON.stringify(value))
  } catch {
    /* storage unavailable: the setting lasts for this session only */
  }
}

/** Whether `a` comes after `b` in a list's order: older by date text, then account, then UID. */
export const lies_below = (a: InboxCursor, b: InboxCursor) =>
  a.date < b.date || (a.date === b.date && (a.account_id < b.account_id || (a.account_id === b.account_id && a.uid < b.uid)))

/**
 * The row a list's next page goes on below: the list's lowest by date text, then account, then
 * UID, as the back end orders a folder and all inboxes. Rows taken out or added since (a move, a
 * sync) change nothing.
 */
export function list_end(rows: readonly InboxCursor[]): InboxCursor | undefined {
  let end: InboxCursor | undefined
  for (const m of rows) if (!end || lies_below(m, end)) end = m
  return end && { date: end.date, account_id: end.account_id, uid: end.uid }
}

/**
 * Whether "Načítať staršie správy" has something to load: the page came back full, or the
 * server's count of the view's folders (every inbox for "__all__") is above the rows held —
 * a first page can come back short when the spam pass moved mail out of it meanwhile.
 */
export function older_exist(v: View | null, rows: number, pageSize: number, folders: Record<string, FolderInfo[] | undefined>): boolean {
  if (!v || v.folder === STAR) return false
  if (rows >= pageSize) return true
  if (v.folder === ALL) {
    const inboxes = Object.values(folders).map((list) => (list ?? []).find((f) => f.role === 'INBOX')?.total ?? 0)
    return inboxes.reduce((a, b) => a + b, 0) > rows
  }
  if (v.folder.startsWith('__')) return false
  return ((folders[v.account] ?? []).find((f) => f.name === v.folder)?.total ?? 0) > rows
}
