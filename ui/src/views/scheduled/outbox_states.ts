// What the outbox list shows for each state of an entry, and what the user may do with it.
// A message is written to the outbox before it goes to the server; the states:
//   "caka"            waits for its time
//   "chyba"           failed for now (the server asked to wait, or no connection): tried again
//   "odosiela sa"     on its way to the server right now
//   "odoslané"        delivered, only its copy in the sent folder is still to be stored
//   "možno odoslaná"  the server may have it (the connection broke after the whole message
//                     went, or the program ended mid-send): never sent again on its own
//   "odmietnutá"      the server refused it for good, with its reason: never sent again on its own

import type { OutboxListRow } from '../../lib/types'

export type OutboxAction = 'send_now' | 'send_again' | 'send_anyway' | 'keep_sent' | 'copy_again' | 'edit' | 'drop' | 'discard'

export interface OutboxStateView {
  /** The state's name beside the subject; empty for a message that simply waits. */
  label: string
  /** The line under the subject. */
  detail: string
  /** Shown in the danger colour (the user should look at it). */
  alarm: boolean
  actions: OutboxAction[]
}

export const ACTION_TEXT: Record<OutboxAction, string> = {
  send_now: 'Odoslať teraz',
  send_again: 'Odoslať znova',
  send_anyway: 'Odoslať aj tak',
  keep_sent: 'Ponechať ako odoslanú',
  copy_again: 'Uložiť kópiu teraz',
  edit: 'Upraviť',
  drop: 'Zrušiť',
  discard: 'Zahodiť',
}

/** The second press that sends a message which may already have arrived. */
export const SEND_ANYWAY_CONFIRM = 'Naozaj odoslať znova? Adresát ju môže dostať dvakrát.'

/** A sentence from the back end, ended with one full stop, so that another may follow. */
export const sentence = (t: string): string => (t.trim() ? `${t.trim().replace(/[.\s]+$/, '')}.` : '')

export function outbox_state(r: OutboxListRow, when: (t: string) => string): OutboxStateView {
  switch (r.status) {
    case 'chyba':
      return { label: '', detail: `Zlyhalo (${r.pokusy}. pokus): ${r.error} · ďalší pokus ${when(r.send_at)}`, alarm: true, actions: ['send_now', 'edit', 'drop'] }
    case 'odosiela sa':
      return { label: 'Odosiela sa', detail: 'Správa sa práve odovzdáva serveru.', alarm: false, actions: [] }
    case 'odoslané':
      return { label: 'Odoslané', detail: `${r.error} · ďalší pokus o kópiu ${when(r.send_at)}`, alarm: true, actions: ['copy_again'] }
    case 'možno odoslaná':
      return {
        label: 'Možno odoslaná',
        detail: `${sentence(r.error)} Sama sa znova neodošle: over u adresáta, či prišla, a rozhodni.`.trim(),
        alarm: true,
        actions: ['send_anyway', 'keep_sent', 'discard'],
      }
    case 'odmietnutá':
      return { label: 'Odmietnutá', detail: `Server správu odmietol, sama sa znova neodošle: ${r.error}`, alarm: true, actions: ['send_again', 'edit', 'drop'] }
    default:
      return { label: '', detail: `odošle sa ${when(r.send_at)}`, alarm: false, actions: ['send_now', 'edit', 'drop'] }
  }
}

/** Whether the sidebar marks the outbox: an entry the user should look at. */
export const needs_attention = (rows: OutboxListRow[]): boolean => rows.some((r) => outbox_state(r, () => '').alarm)
