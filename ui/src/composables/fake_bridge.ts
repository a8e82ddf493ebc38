// A bridge for composable tests: answers each command from a table and records the calls.
// An answer may be a value, an Error (the call fails with its text, as the back end's do), or
// a function of the arguments (to answer late or by argument).

import { set_bridge } from '../lib/bridge'
import { UID_END } from '../lib/list_band'
import type { MessageSummary } from '../lib/types'

type Args = Record<string, unknown>
export type Answer = ((args: Args) => unknown) | Error | object | string | number | boolean | null

export interface FakeBridge {
  answers: Record<string, Answer>
  calls: [string, Args][]
  /** The command names called, in order. */
  names: () => string[]
}

/** A list_folders answer: the server's folders, or with `offline` the kept ones and why. */
export function listing<F>(folders: F[], offline: { kind: string; chyba: string } | null = null) {
  return { folders, offline }
}

export function install_fake_bridge(answers: Record<string, Answer> = {}): FakeBridge {
  const fake: FakeBridge = { answers, calls: [], names: () => fake.calls.map((c) => c[0]) }
  set_bridge({
    invoke: async (cmd, args) => {
      fake.calls.push([cmd, args])
      const a = fake.answers[cmd]
      if (a instanceof Error) throw a.message
      return typeof a === 'function' ? await (a as (args: Args) => unknown)(args) : a
    },
    listen: () => () => {},
  })
  return fake
}

/** A promise settled from outside, for answers that must arrive in a chosen order. */
export function deferred<T>() {
  let resolve!: (v: T) => void
  const promise = new Promise<T>((r) => (resolve = r))
  return { promise, resolve }
}

/** Lets every pending promise callback run. */
export const settle = () => new Promise<void>((r) => setTimeout(r, 0))

/** A message summary of account a1's INBOX, newer for a higher uid. */
export function summary(uid: number, over: Partial<MessageSummary> = {}): MessageSummary {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject: `Správa ${uid}`, from_name: '', from_email: `o${uid}@x.sk`,
    date: new Date(Date.UTC(2026, 0, uid)).toISOString(), seen: false, flagged: false, snippet: '', size: 1,
    has_attachments: false, message_id: `<${uid}@x>`, thread_id: '', ...over,
  }
}

/** Browser storage in memory. */
export function memory_storage(): Storage {
  const m = new Map<string, string>()
  return {
    getItem: (k) => m.get(k) ?? null,
    setItem: (k, v) => void m.set(k, v),
    removeItem: (k) => void m.delete(k),
    clear: () => m.clear(),
    key: () => null,
    get length() {
      return m.size
    },
  }
}

/**
 * A folder of `n` cached summaries (uid n the newest) answering its pages by cursor as the back
 * end does: below a row, just above one, the oldest, and its count. Each row's date is its own
 * day (summary), and a page at a date begins at that day's row.
 */
export function folder_answers(n: number, over: Partial<MessageSummary> = {}) {
  const at = (uid: number) => n - uid
  const rows = (from: number, to: number) =>
    Array.from({ length: Math.max(0, Math.min(n, to) - Math.max(0, from)) }, (_, k) => summary(n - (Math.max(0, from) + k), over))
  /** The newest uid of the rows at or before a date's moment. */
  const uid_by = (date: string) => Math.floor((Date.parse(date) - Date.UTC(2026, 0, 0)) / 86_400_000)
  return {
    cached_headers: (a: Args) => {
      const limit = typeof a.limit === 'number' ? a.limit : 100
      if (a.oldest === true) return rows(n - limit, n)
      if (typeof a.beforeUid === 'number') return rows(at(a.beforeUid) - limit, at(a.beforeUid))
      // At a date with the largest uid, the page begins at that date's rows (list_band).
      const atDate = a.afterUid === UID_END && typeof a.afterDate === 'string'
      const from = atDate ? at(uid_by(a.afterDate as string)) : typeof a.afterUid === 'number' ? at(a.afterUid) + 1 : 0
      return rows(from, from + limit)
    },
    cached_count: () => ({ count: n }),
  }
}

/**
 * A folder of `n` cached summaries as folder_answers, whose every third message belongs to a
 * thread of messages `spread` UIDs apart (so a thread reaches over many pages); the rest stand
 * alone. Pages asked with threads tell each row's thread as the back end does, and
 * thread_members answers a thread's rows.
 */
export function thread_folder_answers(n: number, spread = 600) {
  const thread_of = (uid: number) => (uid % 3 === 0 ? `t${uid % spread}` : '')
  const all = new Map<string, number[]>()
  for (let uid = n; uid >= 1; uid--) {
    const t = thread_of(uid)
    if (t) all.set(t, [...(all.get(t) ?? []), uid])
  }
  // What other clients changed since: messages read, messages gone, new mail above the rest.
  const marked = new Map<number, boolean>()
  const gone = new Set<number>()
  const arrived: MessageSummary[] = []
  const members = (t: string) => [...arrived.filter((m) => m.thread_id === t).map((m) => m.uid), ...(all.get(t) ?? []).filter((u) => !gone.has(u))]
  const seen = (uid: number) => arrived.find((m) => m.uid === uid)?.seen ?? (marked.get(uid) ?? uid % 4 !== 0)
  const message = (uid: number) => arrived.find((m) => m.uid === uid) ?? summary(uid, { thread_id: thread_of(uid), seen: seen(uid) })
  const facts = (m: MessageSummary) => {
    const of = m.thread_id ? members(m.thread_id) : [m.uid]
    const newest = of[0] === m.uid
    return { ...m, thread_newest: newest, thread_count: newest ? of.length : 0, thread_unseen: newest && of.some((u) => !seen(u)) }
  }
  const plain = folder_answers(n)
  const cached_headers = (a: Args) => {
    const from = typeof a.beforeUid === 'number' || typeof a.afterUid === 'number' || a.oldest === true
    const limit = typeof a.limit === 'number' ? a.limit : 100
    const got = [...(from ? [] : arrived), ...(plain.cached_headers(a) as MessageSummary[]).map((m) => message(m.uid))]
      .filter((m) => !gone.has(m.uid))
      .slice(0, limit)
    return a.threads === true ? got.map(facts) : got
  }
  return {
    cached_headers,
    cached_count: () => ({ count: n + arrived.length - gone.size }),
    thread_members: (a: Args) => members(String(a.threadId)).map(message),
    /** A sync: the folder's newest messages, with threads each with its thread's facts. */
    sync_folder: (a: Args) => cached_headers({ limit: a.limit, threads: a.threads }),
    /** The UIDs of a thread, newest first. */
    members,
    thread_of,
    seen,
    /** Another client marked these messages read (or unread), or expunged them; new mail came. */
    mark: (seen: boolean, ...uids: number[]) => uids.forEach((u) => marked.set(u, seen)),
    expunge: (...uids: number[]) => uids.forEach((u) => gone.add(u)),
    arrive: (m: MessageSummary) => void arrived.unshift(m),
  }
}
