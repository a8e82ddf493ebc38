// The demonstration mode: an in-memory stand-in for the mail commands, so that the interface
// can be tried without an account. Commands it does not know go on to the real back end.

import { bezdia } from './fold'
import { CallError, type Bridge } from './bridge'
import { local_storage as storage } from './storage'
import type { CommandAnswers } from './api_types'
import type { AiFilter, FolderInfo, MessageSummary, Profile, Ref } from './types'
import {
  DEMO_ACCOUNTS,
  DEMO_CONTACTS,
  DEMO_FOLDERS,
  DEMO_USER,
  build_messages,
  demo_message_id,
  demo_thread_id,
  type SampleMessage,
} from './demo_sample'

const FLAG_KEY = 'tarvion.ukazka'
const DELETED = '__zmazane__'
const SNOOZED = '__odlozene__'

export function demo_is_on(): boolean {
  try {
    return storage()?.getItem(FLAG_KEY) === '1'
  } catch {
    return false
  }
}

export function demo_switch_on(): void {
  try {
    storage()?.setItem(FLAG_KEY, '1')
  } catch {
    /* no storage: the mode stays off */
  }
  dataset = null
  demoProfile = null
}

export function demo_switch_off(): void {
  try {
    storage()?.removeItem(FLAG_KEY)
  } catch {
    /* nothing to remove */
  }
  dataset = null
  demoProfile = null
}

interface Dataset {
  messages: SampleMessage[]
  lastUid: number
  /** The folder each snoozed message left, for its waking. */
  snoozedFrom: Map<SampleMessage, string>
}

let dataset: Dataset | null = null

// The settings as the demonstration changed them. The real settings document is read, never
// written: nothing the user tries here outlives the demonstration.
let demoProfile: Profile | null = null

const current_profile = (bridge: Bridge): Promise<Profile> =>
  demoProfile !== null ? Promise.resolve(demoProfile) : (bridge.invoke('get_profile', {}) as Promise<Profile>)

function data(): Dataset {
  if (!dataset) {
    const messages = build_messages(new Date())
    dataset = { messages, lastUid: Math.max(...messages.map((m) => m.uid)), snoozedFrom: new Map() }
  }
  return dataset
}

function summary(m: SampleMessage): MessageSummary {
  return {
    account_id: m.account_id,
    folder: m.folder,
    uid: m.uid,
    subject: m.subject,
    from_name: m.from_name,
    from_email: m.from_email,
    date: m.date,
    seen: m.seen,
    flagged: m.flagged,
    snippet: m.snippet,
    size: m.size,
    has_attachments: m.has_attachments,
    message_id: m.message_id,
    thread_id: m.thread_id,
  }
}

function summaries(pred: (m: SampleMessage) => boolean): MessageSummary[] {
  return data()
    .messages.filter(pred)
    .sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0))
    .map(summary)
}

function find(accountId: unknown, folder: unknown, uid: unknown): SampleMessage | undefined {
  return data().messages.find((m) => m.account_id === accountId && m.folder === folder && m.uid === uid)
}

function folder_by_role(role: string): string {
  return DEMO_FOLDERS.find(([, r]) => r === role)?.[0] ?? role
}

const str = (v: unknown) => (typeof v === 'string' ? v : '')
const lower = (v: string) => v.toLocaleLowerCase('sk')

function passes(m: SampleMessage, f: Partial<AiFilter>): boolean {
  if (m.folder === DELETED) return false
  if (f.od && !lower(`${m.from_name} ${m.from_email}`).includes(lower(f.od))) return false
  const hay = lower(`${m.subject} ${m.snippet}`)
  for (const w of f.slova ?? []) if (!hay.includes(lower(w))) return false
  if (f.neprecitane && m.seen) return false
  if (f.s_prilohou && !m.has_attachments) return false
  return true
}

function bulk(refs: Ref[], action: string, targets: Record<string, string>): number {
  let count = 0
  for (const r of refs) {
    const m = find(r.account_id, r.folder, r.uid)
    if (!m) continue
    count++
    const t = (role: string) => targets[`${m.account_id}:${role}`]
    switch (action) {
      case 'seen':
      case 'unseen':
        m.seen = action === 'seen'
        break
      case 'flag':
      case 'unflag':
        m.flagged = action === 'flag'
        break
      case 'archive':
        m.folder = t('Archive') ?? folder_by_role('Archive')
        break
      case 'trash':
        m.folder = m.folder === 'Kos' ? DELETED : (t('Trash') ?? 'Kos')
        break
      case 'delete':
        m.folder = DELETED
        break
      case 'junk':
        m.folder = t('Junk') ?? folder_by_role('Junk')
        break
      case 'inbox':
        m.folder = 'INBOX'
        break
    }
  }
  return count
}

function send(args: Record<string, unknown>): null {
  const d = data()
  const account = DEMO_ACCOUNTS.find((a) => a.id === args.accountId) ?? DEMO_ACCOUNTS[0]
  const msg = (args.message ?? {}) as Record<string, unknown>
  const uid = ++d.lastUid
  const html = str(msg.html)
  const to = Array.isArray(msg.to) ? msg.to.map(String).join(', ') : str(msg.to)
  d.messages.push({
    account_id: account.id,
    folder: 'Odoslane',
    uid,
    subject: str(msg.subject) || '(bez predmetu)',
    from_name: DEMO_USER,
    from_email: account.email,
    date: new Date().toISOString(),
    seen: true,
    flagged: false,
    snippet: str(msg.text).slice(0, 140),
    size: 2000,
    has_attachments: false,
    message_id: demo_message_id(uid),
    thread_id: demo_thread_id(String(uid)),
    html,
    to,
    attachments: [],
  })
  return null
}

// A refusal the real back end would answer; the call is rejected with its text.
// The back end's sentence for a snooze that is not there.
export const SNOOZED_GONE = 'odložená správa neexistuje — obnov priečinok, správa sa už mohla vrátiť'

const refuse = (text: string): never => {
  throw text
}

type Args = Record<string, unknown>
// The real back end serves the command instead.
const PASS = Symbol('pass')
type DemoAnswer<T> = T | Promise<T> | typeof PASS
// Each command the demonstration stands in for, answering in the shape the real command
// answers (the answer types are the API's): a stand-in cannot drift into another shape.
type DemoAnswers = { [K in keyof CommandAnswers]?: (args: Args, bridge: Bridge) => DemoAnswer<CommandAnswers[K]> }

const mark = (field: 'seen' | 'flagged' | 'target') => (args: Args) => {
  const m = find(args.accountId, args.folder, args.uid)
  if (m && field === 'target') m.folder = str(args.target)
  else if (m && field === 'seen') m.seen = args.seen === true
  else if (m) m.flagged = args.flagged === true
  return null
}
const refusing = (text: string) => () => refuse(text)
// A refusal under a row of the back end's catalogue carries the row's kind and id as the back
// end's does, so the window decides on it as it would on the real one.
const refusing_as = (text: string, kind: string, text_id: string) => (): never => {
  throw new CallError(text, kind, text_id)
}
const NOT_QUEUED = refusing_as(
  'správa už vo fronte na odoslanie nie je — medzitým sa asi odoslala alebo ju zmazalo iné okno; pozri priečinok Odoslané',
  'nenajdene',
  'fronta_bez_spravy',
)
const ATTACHMENTS = 'Prílohy v ukážke sú len na ukážku — pridaj vlastný účet.'
const FIXED_ACCOUNTS = 'Ukážkové účty sa nedajú meniť. Ukážku ukončíš pruhom hore.'
const NO_SYNC = 'Synchronizácia profilu sa v ukážke nespúšťa.'
const found = (args: Args) => (args.filter ?? {}) as Partial<AiFilter>

const DEMO_ANSWERS: DemoAnswers = {
  list_accounts: () => DEMO_ACCOUNTS.map((a) => ({ ...a })),
  accounts_missing_password: () => [],
  list_folders: (args) => ({
    folders: DEMO_FOLDERS.map(([name, role]): FolderInfo => {
      const inside = data().messages.filter((m) => m.account_id === args.accountId && m.folder === name)
      return {
        name,
        display: name,
        delimiter: '/',
        role,
        unread: inside.filter((m) => !m.seen).length,
        total: inside.length,
      }
    }),
    offline: null,
  }),
  cached_headers: (args) => folder_rows(args),
  load_older: (args) => folder_rows(args),
  sync_folder: (args) => folder_rows(args),
  cached_all: (args) => {
    if (args.flaggedOnly === true) return summaries((m) => m.flagged && m.folder !== DELETED && m.folder !== SNOOZED)
    return below_cursor(summaries((m) => m.folder === 'INBOX'), args)
  },
  sync_all_inboxes: () => ({ rows: summaries((m) => m.folder === 'INBOX'), zlyhania: [] }),
  thread_body: (args) => {
    const m = find(args.accountId, args.folder, args.uid) ?? refuse('Správa v ukážke neexistuje.')
    return { html: m.html, text: null }
  },
  get_message: (args) => {
    const m = find(args.accountId, args.folder, args.uid) ?? refuse('Správa v ukážke neexistuje.')
    m.seen = true
    return {
      uid: m.uid,
      subject: m.subject,
      from: `${m.from_name} <${m.from_email}>`,
      from_email: m.from_email.toLowerCase(),
      to: m.to,
      cc: '',
      date: m.date,
      html: m.html,
      text: null,
      attachments: m.attachments.map((a) => ({ ...a })),
      message_id: m.message_id,
      in_reply_to: '',
      receipt_to: '',
    }
  },
  set_seen: mark('seen'),
  set_flagged: mark('flagged'),
  move_message: mark('target'),
  bulk: (args) =>
    bulk(
      Array.isArray(args.refs) ? (args.refs as Ref[]) : [],
      str(args.action),
      (args.targets ?? {}) as Record<string, string>,
    ),
  empty_folder: (args) => {
    const target = args.permanent === true ? DELETED : str(args.trash) || 'Kos'
    const inside = data().messages.filter((m) => m.account_id === args.accountId && m.folder === args.folder)
    for (const m of inside) m.folder = target
    return inside.length
  },
  send_message: (args) => send(args),
  send_later: refusing('V ukážke sa správy neplánujú — pridaj vlastný účet.'),
  // Nothing is scheduled in the sample (send_later refuses), so no outbox entry exists: the
  // real outbox of the device stays untouched while the demonstration runs.
  outbox_cancel: () => null,
  outbox_message: NOT_QUEUED,
  outbox_send_now: NOT_QUEUED,
  outbox_keep_sent: NOT_QUEUED,
  outbox_list: () => [],
  kabrix_notifikacie: () => [],
  kabrix_posta_ucty: () => [],
  search_contacts: (args) => {
    const q = bezdia(str(args.q).trim())
    const limit = typeof args.limit === 'number' ? args.limit : 8
    return DEMO_CONTACTS.filter((c) => !q || bezdia(c.name).includes(q) || bezdia(c.email).includes(q))
      .slice(0, limit)
      .map((c) => ({ ...c, companies: [...c.companies] }))
  },
  contacts_counts: () => ({ zdroje: { ukazka: 5 }, google_dovod: '' }),
  hladaj_filtrom: (args) => [summaries((m) => passes(m, found(args))), ''],
  hladaj_na_serveri: (args) => [summaries((m) => passes(m, found(args))), ''],
  save_attachment: refusing(ATTACHMENTS),
  forward_attachments: refusing(ATTACHMENTS),
  doplnit_nazvy_priloh: () => 0,
  rules_apply_now: () => 0,
  spam_uplatnit_teraz: () => 0,
  dav_events: () => [[], []],
  update_account: refusing(FIXED_ACCOUNTS),
  delete_account: refusing(FIXED_ACCOUNTS),
  // The first real account ends the demonstration; the real back end adds it.
  add_account: () => {
    demo_switch_off()
    return PASS
  },
  sync_now: refusing(NO_SYNC),
  sync_setup: refusing(NO_SYNC),
  sync_status: () => null,
  snooze: (args, bridge) => {
    const m = find(args.accountId, args.folder, args.uid)
    if (m) {
      data().snoozedFrom.set(m, m.folder)
      m.folder = SNOOZED
    }
    return current_profile(bridge)
  },
  get_profile: () => demoProfile ?? PASS,
  // Kept here only: the real settings document is never written from the demonstration.
  set_profile: (args) => {
    demoProfile = (args.profile ?? null) as Profile | null
    return demoProfile as Profile
  },
  snooze_wake: (args, bridge) => {
    // As the back end answers: only a message snoozed here comes back.
    const m = data().messages.find(
      (x) => x.folder === SNOOZED && x.account_id === args.account && x.message_id === args.messageId,
    )
    const from = m && data().snoozedFrom.get(m)
    if (!m || from === undefined) return refuse(SNOOZED_GONE)
    data().snoozedFrom.delete(m)
    m.folder = from
    return current_profile(bridge)
  },
}

/** A folder's page as the back end answers it: newest first, below the cursor, at most limit. */
function folder_rows(args: Args): MessageSummary[] {
  return below_cursor(summaries((m) => m.account_id === args.accountId && m.folder === args.folder), args)
}

/** Rows as the back end pages them: newest first (ties by account, then UID), below the cursor, at most limit. */
function below_cursor(rows: MessageSummary[], args: Args): MessageSummary[] {
  const key = (m: MessageSummary) => [m.date, m.account_id, m.uid] as const
  const newer = (a: readonly [string, string, number], b: readonly [string, string, number]) =>
    a[0] !== b[0] ? a[0] > b[0] : a[1] !== b[1] ? a[1] > b[1] : a[2] > b[2]
  rows.sort((a, b) => (newer(key(a), key(b)) ? -1 : 1))
  const date = typeof args.afterDate === 'string' ? args.afterDate : null
  const uid = typeof args.afterUid === 'number' ? args.afterUid : null
  const end = date === null || uid === null ? null : ([date, typeof args.afterAccount === 'string' ? args.afterAccount : rows[0]?.account_id ?? '', uid] as const)
  const below = end ? rows.filter((m) => newer(end, key(m))) : rows
  return typeof args.limit === 'number' ? below.slice(0, args.limit) : below
}

/**
 * Answers a command from the sample, or returns undefined when the real back end is to serve
 * it. Every answer is a promise; errors reject with their text.
 */
export function demo_backend(command: string, args: Args, bridge: Bridge): Promise<unknown> | undefined {
  const stand_in = (DEMO_ANSWERS as Record<string, ((args: Args, bridge: Bridge) => unknown) | undefined>)[command]
  if (!stand_in) return undefined
  try {
    const answer = stand_in(args, bridge)
    return answer === PASS ? undefined : Promise.resolve(answer)
  } catch (e) {
    return Promise.reject(e)
  }
}
