// What the list does when a bulk action fails after its rows already left (a move held for
// its undo time, a swipe): the rows come back, and the toast names the action that failed,
// so that a network error is not read as the answer of whatever the user did next.

import { message_key, type BulkAction } from './mail_list'

/** The action, as the toast names it before the error's own text. */
export const BULK_FAILED: Record<BulkAction, string> = {
  archive: 'Archivovanie zlyhalo',
  trash: 'Presun do koša zlyhal',
  junk: 'Presun do spamu zlyhal',
  inbox: 'Presun do doručených zlyhal',
  delete: 'Mazanie zlyhalo',
  seen: 'Označenie ako prečítané zlyhalo',
  unseen: 'Označenie ako neprečítané zlyhalo',
  flag: 'Pridanie hviezdičky zlyhalo',
  unflag: 'Odobratie hviezdičky zlyhalo',
}

export const bulk_failed_text = (act: BulkAction, error: string) => `${BULK_FAILED[act]}: ${error}`

interface Placed {
  account_id: string
  folder: string
  uid: number
  date: string
  thread_id?: string
  /** Set on the rows of a list of threads, each its thread's newest. */
  thread_newest?: boolean
}

const thread_key = (m: Placed) => `${m.account_id}|${m.folder}|${m.thread_id}`

/**
 * Whether a row coming back stays out because the list shows its thread through another row:
 * in a list of threads, a newer message of the thread that a sync brought meanwhile is the
 * thread's row now, and its thread's size counts the one coming back (the cache kept it).
 */
function shown_through_another<T extends Placed>(rows: readonly T[]): (m: T) => boolean {
  const shown = new Map<string, string>()
  for (const r of rows) if (r.thread_newest && r.thread_id) shown.set(thread_key(r), message_key(r))
  return (m) => m.thread_newest !== undefined && !!m.thread_id && (shown.get(thread_key(m)) ?? message_key(m)) !== message_key(m)
}

/** The rows of `back` that come back into `rows`: those it lacks, but a thread it shows through another row. */
function coming_back<T extends Placed>(rows: readonly T[], back: readonly T[]): T[] {
  const have = new Set(rows.map(message_key))
  const shown = shown_through_another(rows)
  return back.filter((m) => !have.has(message_key(m)) && !shown(m))
}

/**
 * `rows` with those of `back` that it lacks, in the list's order (newest first, then the
 * higher UID); rows already there are left as they are, and so is a thread the list shows
 * through another row.
 */
export function put_back<T extends Placed>(rows: T[], back: T[]): T[] {
  const missing = coming_back(rows, back)
  if (missing.length === 0) return rows
  return [...rows, ...missing].sort((a, b) => (a.date === b.date ? b.uid - a.uid : a.date < b.date ? 1 : -1))
}

/**
 * `rows` with those of `back` (taken from `before`, the list as it was then) that it lacks,
 * each where it stood: before the nearest row below it in `before` that `rows` still holds, or
 * last. The rows of `rows` keep their order, so rows that came above since stay above; rows
 * `before` held and `rows` no longer does (let go since) place nothing; a thread the list
 * shows through another row now stays as it is.
 */
export function put_back_at<T extends Placed>(rows: T[], before: readonly T[], back: readonly T[]): T[] {
  const going = new Set(coming_back(rows, back).map(message_key))
  if (going.size === 0) return rows
  const have = new Set(rows.map(message_key))
  // The taken rows that stood right above each row still held (null: below every one).
  const above = new Map<string | null, T[]>()
  let below: string | null = null
  for (let i = before.length - 1; i >= 0; i--) {
    const k = message_key(before[i])
    if (going.has(k)) above.set(below, [before[i], ...(above.get(below) ?? [])])
    else if (have.has(k)) below = k
  }
  const out: T[] = []
  for (const r of rows) out.push(...(above.get(message_key(r)) ?? []), r)
  return out.concat(above.get(null) ?? [])
}
