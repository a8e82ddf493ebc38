// A stand-in for one INBOX of `n` cached messages that answers its pages by the (date, uid)
// cursor as the back end does, each row made when it is asked for: a folder of a million costs
// the stand-in nothing until it is walked. Row i (0 the newest) is uid n - i, a minute older
// than row i - 1, with texts of realistic length in Slovak.
import { ACCOUNT, row_detail } from './fixtures.mjs'

const BASE = Date.parse('2026-12-01T12:00:00Z')

export function big_row(n, i) {
  const uid = n - i
  return {
    account_id: 'a1', folder: 'INBOX', uid,
    subject: `Faktúra č. ${uid} za služby v decembri`,
    from_name: `Odosielateľ Novák ${i % 977}`, from_email: `o${i % 977}@firma.example`,
    date: new Date(BASE - i * 60_000).toISOString(),
    seen: i % 7 !== 0, flagged: false, size: 1000 + (i % 5000), has_attachments: i % 9 === 0,
    snippet: `Dobrý deň, v prílohe posielam faktúru číslo ${uid} a prosím o úhradu do konca mesiaca. S pozdravom`,
    message_id: `<m${uid}@firma.example>`, thread_id: `<m${uid}@firma.example>`,
  }
}

/**
 * With threads `spread` apart: every third message belongs to the thread of the messages whose
 * UIDs differ from its by a multiple of `spread` (a multiple of 3), so a thread reaches from the
 * folder's top over all of it; the others stand alone.
 */
const thread_key = (uid, spread) => (spread && uid % 3 === 0 ? `<t${uid % spread}@firma.example>` : `<m${uid}@firma.example>`)

/** The UIDs of the thread of `uid`, newest first. */
function thread_uids(n, uid, spread) {
  if (!spread || uid % 3 !== 0) return [uid]
  const out = []
  for (let u = n - ((n - uid) % spread); u > 0; u -= spread) out.push(u)
  return out
}

const row_of = (n, i, spread) => ({ ...big_row(n, i), thread_id: thread_key(n - i, spread) })

/** A row with its thread's facts in the folder, as a page asked with threads tells them. */
function with_facts(n, r, spread) {
  const all = thread_uids(n, r.uid, spread)
  const newest = all[0] === r.uid
  const unseen = newest && all.some((u) => !row_of(n, n - u, spread).seen)
  return { ...r, thread_newest: newest, thread_count: newest ? all.length : 0, thread_unseen: unseen }
}

/** Rows `from`… of the folder, `limit` of them at most. */
function page(n, from, limit, spread = 0) {
  const out = []
  for (let i = from; i < Math.min(n, from + limit); i++) out.push(row_of(n, i, spread))
  return out
}

/**
 * The first row older than (date, uid), as the back end orders them: by date, then uid, both
 * falling with i. A cursor's date need not be a row's (a page asked by an estimated date).
 */
function first_older(n, date, uid) {
  const k = (BASE - Date.parse(date)) / 60_000
  if (!Number.isInteger(k)) return Math.max(0, Math.min(n, Math.ceil(k)))
  return Math.max(0, Math.min(n, n - k < uid ? k : k + 1))
}

const below = (n, a) => (a.afterUid === undefined ? 0 : first_older(n, a.afterDate, a.afterUid))

/**
 * A folder's page as the back end answers it: below a row, just above one (beforeDate and
 * beforeUid), or the folder's oldest; two places at once, or half of one, is the caller's fault.
 */
function folder_page(n, a, spread = 0) {
  const limit = a.limit ?? 100
  const halves = [
    [a.afterDate, a.afterUid],
    [a.beforeDate, a.beforeUid],
  ]
  const places = halves.filter(([d, u]) => d !== undefined || u !== undefined).length + (a.oldest ? 1 : 0)
  if (places > 1 || halves.some(([d, u]) => (d === undefined) !== (u === undefined)))
    throw { error: 'zlé miesto stránky príkazu „cached_headers“', kind: 'chyba_programu', text_id: '' }
  if (a.oldest) return page(n, Math.max(0, n - limit), limit, spread)
  if (a.beforeUid !== undefined) {
    // The rows newer than the cursor's row end where the rows from it on begin.
    const at = first_older(n, a.beforeDate, a.beforeUid + 1)
    return page(n, Math.max(0, at - limit), Math.min(limit, at), spread)
  }
  return page(n, below(n, a), limit, spread)
}

/**
 * The stand-in's options for ACCOUNT with an INBOX of `n`; `commands` adds or replaces handlers.
 * With `spread` its messages are in threads (thread_key), and pages asked with threads tell each
 * row's thread.
 */
export function big_folder_options(n, commands = {}, spread = 0) {
  return {
    stubOnly: true,
    accounts: [ACCOUNT],
    rows: [],
    commands: {
      list_folders: () => ({
        folders: [{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: n }],
        offline: null,
      }),
      cached_all: (a) => page(n, below(n, a), a.limit ?? 100),
      sync_all_inboxes: (a) => ({ rows: page(n, 0, a.limit ?? 100), zlyhania: [] }),
      cached_headers: (a) => {
        const rows = folder_page(n, a, spread)
        return a.threads ? rows.map((r) => with_facts(n, r, spread)) : rows
      },
      cached_count: () => ({ count: n }),
      thread_members: (a) => {
        const r = /^<t(\d+)@/.exec(a.threadId)
        const newest = r ? n - ((n - Number(r[1])) % spread) : 0
        return newest > 0 ? thread_uids(n, newest, spread).map((u) => row_of(n, n - u, spread)) : []
      },
      sync_folder: (a) => {
        const rows = page(n, 0, a.limit ?? 100, spread)
        return a.threads ? rows.map((r) => with_facts(n, r, spread)) : rows
      },
      load_older: (a) => page(n, below(n, a), a.limit),
      get_message: (a) => row_detail(big_row(n, n - a.uid), '<p>Dobrý deň.</p>'),
      ...commands,
    },
  }
}
