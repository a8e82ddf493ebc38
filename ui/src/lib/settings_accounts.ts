// The accounts, signatures and connections sections' helpers: group colours and members, the
// download choices, which accounts a signature serves, and how a server connection is labelled.

import type { Account } from './types'

const GROUP_PALETTE = ['#1E3A6E', '#A8842F', '#2E7D5B', '#B3261E', '#7C3AED', '#0E7490']

export function groupColor(existing: number): string {
  return GROUP_PALETTE[existing % GROUP_PALETTE.length]
}

/** The accounts whose lower-cased e-mail points to the group. */
export function groupMembers(accounts: Account[], accountGroups: Record<string, string> | undefined, groupId: string): Account[] {
  return accounts.filter((a) => (accountGroups ?? {})[a.email.toLowerCase()] === groupId)
}

// The count's wording lives with the other formats: the main window shows it at start
// without the rest of this module.
export { accountCountText } from './format'

export interface SyncChoice {
  label: string
  member: string
  values: [number | string, string][]
  parse: (v: string) => number | string
}

export const SYNC_CHOICES: SyncChoice[] = [
  { label: 'Správy za obdobie', member: 'days', parse: Number, values: [[0, 'všetko (predvolené — 1000 najnovších na priečinok, staršie tlačidlom „Načítať staršie“)'], [30, '30 dní'], [90, '90 dní'], [365, '1 rok'], [1095, '3 roky']] },
  { label: 'Cache tiel správ mazať po', member: 'cache_dni', parse: Number, values: [[0, 'nikdy (predvolené — správy ostávajú v zariadení, kým ich nezmažeš)'], [30, '30 dňoch'], [90, '90 dňoch'], [180, '180 dňoch'], [365, 'roku']] },
  { label: 'Prílohy', member: 'prilohy', parse: String, values: [['pri_otvoreni', 'sťahovať až pri otvorení správy'], ['automaticky', 'sťahovať automaticky (len nové)']] },
  { label: 'Automaticky len za posledných', member: 'prilohy_dni', parse: Number, values: [[7, '7 dní'], [30, '30 dní'], [90, '90 dní']] },
]

export interface Signature {
  id: string
  name: string
  source: string
  html: string
  mobile_html: string
  default_for: string[]
}

/** Gives a target to one signature or takes it back; a target is the main one of one signature only. */
export function toggleTarget(sigs: Signature[], sig: Signature, target: string): void {
  if (sig.default_for.includes(target)) {
    sig.default_for = sig.default_for.filter((t) => t !== target)
    return
  }
  for (const s of sigs) if (s !== sig) s.default_for = (s.default_for ?? []).filter((t) => t !== target)
  sig.default_for = [...(sig.default_for ?? []), target]
}

/**
 * The accounts a signature is the main one for: those it lists itself, and those of its groups
 * that no other signature lists by themselves (an account's own signature wins over a group's).
 */
export function servedAccounts(sigs: Signature[], sig: Signature, accounts: Account[], accountGroups: Record<string, string> | undefined): Account[] {
  const ownElsewhere = (a: Account) => sigs.some((s) => s !== sig && (s.default_for ?? []).includes(a.id))
  const targets = sig.default_for ?? []
  return accounts.filter((a) => {
    if (targets.includes(a.id)) return true
    const g = (accountGroups ?? {})[a.email.toLowerCase()]
    return !!g && targets.includes('grp:' + g) && !ownElsewhere(a)
  })
}

export function signatureSnippet(html: string): string {
  const t = html.replace(/<[^>]*>/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 90)
  return t || 'prázdny podpis'
}

export function securityLabel(uroven: string): string {
  if (uroven === 'pq') return '🛡 Post-kvantové'
  if (uroven === 'klasicke' || uroven === 'system') return '🔒 Šifrované klasicky'
  if (uroven === 'nesifrovane') return '⚠ Nešifrované'
  return '⚠ Pozor'
}
