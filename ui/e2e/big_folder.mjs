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

/** Rows `from`… of the folder, `limit` of them at most. */
function page(n, from, limit) {
  const out = []
  for (let i = from; i < Math.min(n, from + limit); i++) out.push(big_row(n, i))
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
function folder_page(n, a) {
  const limit = a.limit ?? 100
  const halves = [
    [a.afterDate, a.afterUid],
    [a.beforeDate, a.beforeUid],
  ]
  const places = halves.filter(([d, u]) => d !== undefined || u !== undefined).length + (a.oldest ? 1 : 0)
  if (places > 1 || halves.some(([d, u]) => (d === undefined) !== (u === undefined)))
    throw { error: 'zlé miesto stránky príkazu „cached_headers“', kind: 'chyba_programu', text_id: '' }
  if (a.oldest) return page(n, Math.max(0, n - limit), limit)
  if (a.beforeUid !== undefined) {
    // The rows newer than the cursor's row end where the rows from it on begin.
    const at = first_older(n, a.beforeDate, a.beforeUid + 1)
    return page(n, Math.max(0, at - limit), Math.min(limit, at))
  }
  return page(n, below(n, a), limit)
}

/** The stand-in's options for ACCOUNT with an INBOX of `n`; `commands` adds or replaces handlers. */
export function big_folder_options(n, commands = {}) {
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
      cached_headers: (a) => folder_page(n, a),
      cached_count: () => ({ count: n }),
      sync_folder: (a) => page(n, 0, a.limit ?? 100),
      load_older: (a) => page(n, below(n, a), a.limit),
      get_message: (a) => row_detail(big_row(n, n - a.uid), '<p>Dobrý deň.</p>'),
      ...commands,
    },
  }
}
