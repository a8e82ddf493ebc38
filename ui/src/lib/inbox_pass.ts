// The back end's word after the new-mail pass of an INBOX sync (the spam pass, then the
// mail rules): the sync answered its rows first, so the list takes out what the pass moved
// away and shows the rows whose flags it changed, without asking the server again.

import { message_key } from './mail_list'
import type { MessageSummary } from './types'

export const INBOX_PASS_EVENT = 'tarvion://dorucene-po-kontrole'

export interface InboxPass {
  account_id: string
  folder: string
  /** UIDs the pass took out of the folder. */
  odstranene: number[]
  /** Rows still there with the flags the pass set. */
  zmenene: MessageSummary[]
}

/** The event's payload, or null when it is not one. */
export function read_inbox_pass(p: unknown): InboxPass | null {
  const e = p as Partial<InboxPass> | null
  if (!e || typeof e.account_id !== 'string' || typeof e.folder !== 'string') return null
  if (!Array.isArray(e.odstranene) || !Array.isArray(e.zmenene)) return null
  return {
    account_id: e.account_id,
    folder: e.folder,
    odstranene: e.odstranene.filter((u) => typeof u === 'number'),
    zmenene: e.zmenene,
  }
}

/** The rows with the pass applied; the same array when none of them was touched. */
export function apply_inbox_pass(rows: MessageSummary[], pass: InboxPass): MessageSummary[] {
  const at = (uid: number) => message_key({ account_id: pass.account_id, folder: pass.folder, uid })
  const gone = new Set(pass.odstranene.map(at))
  const changed = new Map(pass.zmenene.map((m) => [message_key(m), m]))
  let touched = false
  const out: MessageSummary[] = []
  for (const r of rows) {
    const k = message_key(r)
    if (gone.has(k)) {
      touched = true
      continue
    }
    const now = changed.get(k)
    if (now) touched = true
    out.push(now ?? r)
  }
  return touched ? out : rows
}

/** How long a row the pass took away is kept out of lists answered later. */
export const PASS_GONE_MS = 60_000

/**
 * The rows a pass took away, kept out of every list for a while: the sync's own answer comes
 * on another channel than the event and may be applied after it, and a list read from the
 * cache just before the pass still holds them.
 */
export class PassGone {
  private until = new Map<string, number>()

  add(pass: InboxPass, now: number) {
    for (const uid of pass.odstranene) this.until.set(message_key({ account_id: pass.account_id, folder: pass.folder, uid }), now + PASS_GONE_MS)
  }

  /** The rows without those taken away; the same array when none of them is. */
  filter<T extends MessageSummary>(rows: T[], now: number): T[] {
    for (const [k, end] of this.until) if (end <= now) this.until.delete(k)
    if (this.until.size === 0 || !rows.some((r) => this.until.has(message_key(r)))) return rows
    return rows.filter((r) => !this.until.has(message_key(r)))
  }
}
