// The answer of a sync of every inbox: the rows, and beside them the accounts whose server
// failed, so that one dead account is said instead of passing for an empty inbox.

import type { BandEnds, FailureKind, MessageSummary } from './types'

export interface AccountFailure {
  account_id: string
  email: string
  chyba: string
  kind?: FailureKind
  text_id?: string
}

/** Where a watched sync's changes lie beside the band it was given (rows gained, negative: lost). */
export interface PlaceChanges {
  above: number
  within: number
  below: number
  /** The folder was made anew on the server (another UIDVALIDITY): the rows held are not its. */
  anew?: boolean
  /** Rows from the band's first to its last whose read mark or star changed. */
  flags?: number
}

/** A band's ends as a sync another path runs is asked beside them, with what the band had counted then. */
export interface BandAsked extends BandEnds {
  /** The user's own removals from the folder so far. */
  took: number
  /** The view's own syncs asked so far. */
  syncs: number
}

/** The band a list holds of one account's INBOX, as the inbox check is asked beside it. */
export interface InboxEnds extends BandAsked {
  account: string
}

export interface InboxesAnswer {
  rows: MessageSummary[]
  zlyhania: AccountFailure[]
  /** Asked beside the band a list holds of one account's INBOX: where that inbox's changes lie. */
  place?: PlaceChanges
}

/** What the window says of the failed accounts; empty when none failed. */
export function failures_text(failures: AccountFailure[]): string {
  if (failures.length === 0) return ''
  const each = failures.map((f) => `${f.email}: ${f.chyba}`).join('; ')
  return failures.length === 1 ? `Účet sa nepodarilo synchronizovať — ${each}` : `Účty sa nepodarilo synchronizovať — ${each}`
}
