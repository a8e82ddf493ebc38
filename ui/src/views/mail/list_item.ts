// What one row of the message list shows, worked out from its message: the key, the list date,
// the sender's initials, the thread's size, and in the views over several accounts or folders
// the chip saying where the message is, the sentence a screen reader says for it; and the
// buttons its swipe shows, named for the row.

import { account_names } from '../../lib/account_names'
import { format_list_date, initials, thread_size_title } from '../../lib/format'
import { shown_sender } from '../../lib/sender_name'
import { ALL, GROUP, STAR, message_key, row_unseen, thread_size } from '../../lib/mail_list'
import { swipe_actions } from '../../lib/swipe'
import type { SwipeButton } from '../../lib/swipe_gesture'
import type { Account, ListRow } from '../../lib/types'

export interface ListItem {
  r: ListRow
  key: string
  unseen: boolean
  date: string
  initials: string
  chip: { color: string; text: string } | null
  thr: number
  /** The row read as one sentence: its states first, then sender, subject and date. */
  spoken: string
}

/**
 * What a listener hears for a row: "Neprečítaná, s hviezdičkou, s prílohou, od Mária Žltá,
 * Pozvánka, dnes 17:14". The states the row shows by a dot, a star and a clip come first, as the
 * eye takes them in first; the account chip is left out, it would end every row alike.
 */
export function spoken_row(r: ListRow, unseen: boolean, date: string, today: boolean): string {
  const parts: string[] = []
  if (unseen) parts.push('neprečítaná')
  if (r.flagged) parts.push('s hviezdičkou')
  if (r.has_attachments) parts.push('s prílohou')
  const thr = thread_size(r)
  if (thr > 1) parts.push(thread_size_title(thr))
  parts.push(`od ${shown_sender(r.from_name, r.from_email)}`)
  parts.push(r.subject || 'bez predmetu')
  if (date) parts.push(today ? `dnes ${date}` : date)
  const text = parts.join(', ')
  return text.charAt(0).toLocaleUpperCase('sk') + text.slice(1)
}

/**
 * The row of `r` in the view of `folder`, its date told against `now`; `names` as `account_names`
 * gives them, `folderName` as the folder pane names a folder (`folder_namer`).
 */
export function list_item(
  r: ListRow,
  folder: string,
  now: Date,
  byId: Map<string, Account>,
  names: Map<string, string> = account_names([...byId.values()]),
  folderName: (accountId: string, folder: string) => string | undefined = () => undefined,
): ListItem {
  let chip: ListItem['chip'] = null
  if (folder === ALL || folder === GROUP || folder === STAR) {
    const a = byId.get(r.account_id)
    const name = a ? (names.get(a.id) ?? (a.name || a.email)) : r.account_id
    const where = folderName(r.account_id, r.folder) ?? (r.folder === 'INBOX' ? 'Doručené' : r.folder)
    const text = folder === STAR ? `${name} · ${where}` : name
    chip = { color: a?.color || 'var(--muted)', text }
  }
  const unseen = row_unseen(r)
  const date = format_list_date(r.date, now)
  const today = !!date && new Date(r.date).toDateString() === now.toDateString()
  return {
    r,
    key: message_key(r),
    unseen,
    date,
    initials: initials(r.from_name, r.from_email),
    chip,
    thr: thread_size(r),
    spoken: spoken_row(r, unseen, date, today),
  }
}

/** A swipe button as the row shows it: reading and the star say what they would switch to. */
export function swipe_button(id: SwipeButton, r: ListRow) {
  if (id === 'viac') return { id, icon: 'menu', label: 'Viac', color: '#636366' }
  const a = swipe_actions.find((x) => x.id === id)!
  if (id === 'prepnut_citanie')
    return row_unseen(r) ? { id, icon: 'check', label: 'Prečítané', color: a.farba } : { id, icon: 'unread', label: 'Neprečítané', color: a.farba }
  if (id === 'hviezdicka' && r.flagged) return { id, icon: a.icon, label: 'Bez hviezdičky', color: a.farba }
  return { id, icon: a.icon, label: a.kratko, color: a.farba }
}
