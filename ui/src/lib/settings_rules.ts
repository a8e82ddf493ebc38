// The rules section's checks and texts: spam-rule values (an address, a domain or a word),
// spam defaults, mail rules with their actions, and what applying them now reports.

import type { Profile } from './types'
import { sk_count } from './format'

export type SpamDruh = 'blok' | 'povol' | 'slovo'

export interface SpamPravidlo {
  id: string
  druh: SpamDruh
  hodnota: string
  ucet: string
  vytvorene: string
}

export interface SpamNastavenie {
  pravidla: SpamPravidlo[]
  skore: boolean
  prah: number
}

export const SPAM_DRUHY: [SpamDruh, string][] = [
  ['blok', 'Blokovať → Spam'],
  ['povol', 'Vždy povoliť'],
  ['slovo', 'Slovo v predmete → Spam'],
]

export const PRAHY: [number, string][] = [
  [3, 'prísna (od 3 bodov)'],
  [5, 'bežná (od 5 bodov)'],
  [8, 'mierna (od 8 bodov)'],
]

const DOMAIN = /^[a-z0-9-]+(\.[a-z0-9-]+)+$/
const ADDRESS = /^[^\s@<>"]+@[a-z0-9-]+(\.[a-z0-9-]+)+$/

export const SLOVO_KRATKE = 'Slovo musí mať aspoň 2 znaky.'
export const ADRESA_ZLA = 'Zadaj e-mailovú adresu (napr. jan@firma.sk) alebo doménu so zavináčom (napr. @firma.sk).'

/** Checks a typed spam-rule value: the value to store, or the refusal text ('' for an empty or too long one). */
export function checkSpamValue(druh: SpamDruh, raw: string): { ok: true; value: string } | { ok: false; error: string } {
  const v = raw.trim().toLowerCase()
  if (v.length === 0 || v.length > 200) return { ok: false, error: druh === 'slovo' ? SLOVO_KRATKE : ADRESA_ZLA }
  if (druh === 'slovo') return v.length >= 2 ? { ok: true, value: v } : { ok: false, error: SLOVO_KRATKE }
  if (v.startsWith('@')) return DOMAIN.test(v.slice(1)) ? { ok: true, value: v } : { ok: false, error: ADRESA_ZLA }
  if (DOMAIN.test(v)) return { ok: true, value: '@' + v }
  if (ADDRESS.test(v)) return { ok: true, value: v }
  return { ok: false, error: ADRESA_ZLA }
}

/** Adds a checked rule: an earlier rule of the same value, account and word-or-address kind gives way. */
export function addSpamRule(rules: SpamPravidlo[], rule: SpamPravidlo): SpamPravidlo[] {
  const isWord = (d: SpamDruh) => d === 'slovo'
  const kept = rules.filter((r) => !(r.hodnota === rule.hodnota && r.ucet === rule.ucet && isWord(r.druh) === isWord(rule.druh)))
  return [...kept, rule]
}

export function normalizeSpam(p: Profile): SpamNastavenie {
  const cur = (p.spam ?? null) as Partial<SpamNastavenie> | null
  const s: SpamNastavenie = { pravidla: cur?.pravidla ?? [], skore: cur?.skore ?? true, prah: cur?.prah || 5 }
  return s
}

export function newId(prefix: string, now: number = Date.now()): string {
  return prefix + now.toString(36)
}

// ---- mail rules -------------------------------------------------------------------------

export interface Rule {
  id: string
  name: string
  enabled: boolean
  field: 'any' | 'from' | 'subject'
  contains: string
  action: string
}

export const RULE_FIELDS: [Rule['field'], string][] = [
  ['any', 'odosielateľ alebo predmet'],
  ['from', 'odosielateľ'],
  ['subject', 'predmet'],
]

export const RULE_ACTIONS: [string, string][] = [
  ['archive', 'archivovať'],
  ['mark_read', 'označiť ako prečítané'],
  ['flag', 'hviezdička'],
  ['trash', 'presunúť do koša'],
  ['move:', 'presunúť do priečinka…'],
]

export function newRule(now: number = Date.now()): Rule {
  return { id: newId('r', now), name: '', enabled: true, field: 'from', contains: '', action: 'archive' }
}

/** The action choice a stored action shows under. */
export function actionChoice(action: string): string {
  return action.startsWith('move:') ? 'move:' : action
}

/** A new action choice; picking "move" again keeps a folder already set. */
export function chooseAction(current: string, choice: string): string {
  if (choice === 'move:') return current.startsWith('move:') ? current : 'move:'
  return choice
}

export function moveFolderAction(folder: string): string {
  return 'move:' + folder.trim()
}

export function canApplyRules(rules: Rule[]): boolean {
  return rules.some((r) => r.enabled && r.contains.trim() !== '')
}

export function canApplySpam(s: SpamNastavenie): boolean {
  return s.pravidla.some((r) => r.druh !== 'povol')
}

export function appliedText(n: number): string {
  if (n === 0) return 'Žiadna neprečítaná správa v doručených sa nezhodla.'
  return `Uplatnené na ${sk_count(n, 'správu', 'správy', 'správ')}.`
}

export function spamAppliedText(n: number): string {
  return n === 0 ? 'V doručených nič nezodpovedá blokovaniu.' : `Do Spamu presunuté: ${n}.`
}
