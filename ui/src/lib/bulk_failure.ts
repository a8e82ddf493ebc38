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
}

/**
 * `rows` with those of `back` that it lacks, in the list's order (newest first, then the
 * higher UID); rows already there are left as they are.
 */
export function put_back<T extends Placed>(rows: T[], back: T[]): T[] {
  const have = new Set(rows.map(message_key))
  const missing = back.filter((r) => !have.has(message_key(r)))
  if (missing.length === 0) return rows
  return [...rows, ...missing].sort((a, b) => (a.date === b.date ? b.uid - a.uid : a.date < b.date ? 1 : -1))
}
