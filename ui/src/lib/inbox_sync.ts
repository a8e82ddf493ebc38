// The answer of a sync of every inbox: the rows, and beside them the accounts whose server
// failed, so that one dead account is said instead of passing for an empty inbox.

import type { FailureKind, MessageSummary } from './types'

export interface AccountFailure {
  account_id: string
  email: string
  chyba: string
  kind?: FailureKind
  text_id?: string
}

export interface InboxesAnswer {
  rows: MessageSummary[]
  zlyhania: AccountFailure[]
}

/** What the window says of the failed accounts; empty when none failed. */
export function failures_text(failures: AccountFailure[]): string {
  if (failures.length === 0) return ''
  const each = failures.map((f) => `${f.email}: ${f.chyba}`).join('; ')
  return failures.length === 1 ? `Účet sa nepodarilo synchronizovať — ${each}` : `Účty sa nepodarilo synchronizovať — ${each}`
}
