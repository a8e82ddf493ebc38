// The texts many rows of a list repeat (the account and folder, a sender's name and address)
// are held once: every answer parses them into strings of their own, and in a long folder
// they are a fifth of what its rows cost (bench/list_scroll_window.mjs).

import type { MessageSummary } from './types'

export class RowStrings {
  private pool = new Map<string, string>()

  private one(s: string): string {
    const had = this.pool.get(s)
    if (had !== undefined) return had
    this.pool.set(s, s)
    return s
  }

  /** Gives the answer's rows the strings already held; the rows are the answer's own. */
  share(rows: MessageSummary[]): void {
    // An answer that is no list (a failed or empty call's) is the caller's to read.
    if (!Array.isArray(rows)) return
    for (const m of rows) {
      m.account_id = this.one(m.account_id)
      m.folder = this.one(m.folder)
      m.from_name = this.one(m.from_name)
      m.from_email = this.one(m.from_email)
      if (m.thread_id === m.message_id) m.thread_id = m.message_id
    }
  }

  /** A list taken over keeps none of the earlier one's texts alive. */
  clear(): void {
    this.pool.clear()
  }
}
