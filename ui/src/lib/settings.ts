// Settings window logic kept free of Vue: the section table and its folded search, the working
// copy's dirty tracking against a JSON baseline, the members a save names, taking in a document
// stored meanwhile under the unsaved edits, and the checks of the rules, spam and AI sections.

import type { Account, Profile } from './types'
import { sk_count } from './format'

export interface SettingsSection {
  id: string
  name: string
  icon: string
  short: string
  description: string
  keywords: string[]
}

const kw = (s: string) => s.split(', ')

export const SECTIONS: SettingsSection[] = [
  { id: 'signatures', icon: 'signature', name: 'Podpisy', short: 'pre účty a skupiny', description: 'Podpisy pod správy — pre účet alebo celú skupinu, na všetkých zariadeniach.', keywords: kw('podpis, HTML podpisu, predvolený podpis, podpis pre skupinu, nový podpis') },
  { id: 'appearance', icon: 'palette', name: 'Vzhľad', short: 'štýl, téma, hustota, písmo', description: 'Štýl, téma, hustota zoznamu a veľkosť písma.', keywords: kw('štýl, Svieži, Tarvion, téma, svetlá, tmavá, tmavý režim, podľa systému, hustota, kompaktná, pohodlná, písmo, veľkosť písma, vlákna, potiahnutie, swipe, gesto, farby') },
  { id: 'accounts', icon: 'user', name: 'Účty', short: 'účty, skupiny, sťahovanie pošty', description: 'Poštové účty, predvolený odosielateľ, skupiny účtov a koľko pošty sa sťahuje.', keywords: kw('účet, pridať účet, IMAP, SMTP, heslo, predvolený odosielateľ, skupiny účtov, predvolená e-mailová aplikácia, mailto, hĺbka synchronizácie, cache, prílohy, staršie správy, odstrániť účet') },
  { id: 'rules', icon: 'filter', name: 'Pravidlá', short: 'nová pošta a spam', description: 'Čo sa má stať s novou poštou a ochrana pred spamom.', keywords: kw('pravidlo, filter, spam, blokovať, povoliť, presunúť do priečinka, archív, newsletter, skóre spamu') },
  { id: 'kabrix', icon: 'link', name: 'Kabrix', short: 'spárovanie a pošta z Kabrixa', description: 'Spárovanie s Kabrixom: účty, podpisy, kontakty, kalendár a pošta z Kabrixa.', keywords: kw('Kabrix, spárovať, párovací kód, pošta z Kabrixa, kontakty z Kabrixa, Google kalendár, zariadenia, odpárovať') },
  { id: 'dav', icon: 'calendar', name: 'Kontakty a kalendáre', short: 'Kabrix, Google, CardDAV', description: 'Kontakty a kalendáre z Kabrixa, Googlu alebo CardDAV / CalDAV.', keywords: kw('kontakty, kalendár, CardDAV, CalDAV, iCloud, Fastmail, Nextcloud, Google, heslo aplikácie') },
  { id: 'sync', icon: 'cloud', name: 'Profil všade', short: 'synchronizácia, šifrovanie', description: 'Jeden profil na všetkých zariadeniach, šifrovaný v zariadení.', keywords: kw('synchronizácia profilu, hlavné heslo, zariadenia, šifrovanie, ďalšie zariadenie, zmazať profil zo servera') },
  { id: 'ai', icon: 'sparkle', name: 'AI', short: 'zhrnutia, návrhy, ochrana', description: 'AI v zariadení: zhrnutia, návrhy odpovedí a ochrana pred napadnutím cez e-mail.', keywords: kw('umelá inteligencia, Apple Intelligence, Ollama, model, zhrnutie, návrh odpovede, môj štýl, ochrana pred napadnutím') },
  { id: 'bezpecnost', icon: 'shield', name: 'Zabezpečenie', short: 'spojenia a obrázky', description: 'Kam sa Tarvion pripája, ako sú spojenia šifrované a obrázky v e-mailoch.', keywords: kw('obrázky v e-mailoch, sledovanie, spojenia, súkromie, šifrovanie, post-kvantové, http') },
  { id: 'update', icon: 'download', name: 'Aktualizácie', short: 'nové verzie Tarvionu', description: 'Nové verzie Tarvionu.', keywords: kw('aktualizácia, verzia, nová verzia, reštart') },
]

/** The profile members whose change marks a section unsaved. */
export const WATCHED: Record<string, string[]> = {
  appearance: ['appearance'],
  signatures: ['signatures'],
  accounts: ['default_account', 'groups', 'account_groups', 'sync'],
  rules: ['rules', 'spam', 'odpoved_na'],
}

/** The members a section that saves on its own owns in the profile it answers. */
export const OWNED: Record<string, string[]> = {
  dav: ['dav'],
  ai: ['ai'],
  kabrix: ['kabrix', 'signatures'],
}

export function fold(s: string): string {
  return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
}

export interface SearchHit {
  section: SettingsSection
  matched: string[]
}

export function searchSections(query: string, sections: SettingsSection[] = SECTIONS): SearchHit[] {
  const words = fold(query).split(/\s+/).filter(Boolean)
  if (words.length === 0) return sections.map((section) => ({ section, matched: [] }))
  const all = (text: string) => words.every((w) => text.includes(w))
  const hits: SearchHit[] = []
  for (const section of sections) {
    const matched = section.keywords.filter((k) => all(fold(k)))
    if (matched.length > 0 || all(fold(section.name + ' ' + section.description))) hits.push({ section, matched: matched.slice(0, 3) })
  }
  return hits
}

export function deepCopy<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T)
}

/** JSON text with object keys sorted, so that key order never counts as an edit. */
export function canonicalJson(v: unknown): string {
  return JSON.stringify(v ?? null, (_k, x) =>
    x && typeof x === 'object' && !Array.isArray(x) ? Object.fromEntries(Object.keys(x).sort().map((k) => [k, (x as Record<string, unknown>)[k]])) : x,
  )
}

// A member that is absent reads as its empty default, so a section that creates an empty list
// or map to edit does not mark the dialog unsaved by merely opening.
function isEmpty(v: unknown): boolean {
  if (v === undefined || v === null) return true
  if (Array.isArray(v)) return v.length === 0
  return typeof v === 'object' && Object.keys(v as object).length === 0
}

function memberJson(p: Record<string, unknown>, key: string): string {
  return isEmpty(p[key]) ? 'null' : canonicalJson(p[key])
}

function profileJson(p: Record<string, unknown>): string {
  return canonicalJson(Object.fromEntries(Object.keys(p).filter((k) => !isEmpty(p[k])).map((k) => [k, p[k]])))
}

/** Ids of the watched sections whose members differ between the working copy and the baseline. */
export function changedSections(work: Profile, baseline: string): string[] {
  const base = JSON.parse(baseline) as Profile
  return Object.keys(WATCHED).filter((id) => WATCHED[id].some((k) => memberJson(work, k) !== memberJson(base, k)))
}

export function isDirty(work: Profile, baseline: string): boolean {
  return profileJson(work) !== profileJson(JSON.parse(baseline) as Profile)
}

/** Restores the working copy in place from the baseline, dropping members the baseline lacks. */
export function revertTo(work: Profile, baseline: string): void {
  const base = JSON.parse(baseline) as Profile
  for (const k of Object.keys(work)) if (!(k in base)) delete work[k]
  for (const k of Object.keys(base)) work[k] = base[k]
}

/** Names of the members the working copy changed against the baseline (the save stamp aside). */
export function editedMembers(work: Profile, baseline: string): string[] {
  const base = JSON.parse(baseline) as Profile
  const names = new Set([...Object.keys(work), ...Object.keys(base)])
  return [...names].filter((k) => k !== 'updated_at' && memberJson(work, k) !== memberJson(base, k))
}

/**
 * The stored document changed under the window (a section saved, a sync pulled a copy, an import
 * stored groups): it becomes the baseline, and the working copy is it with the window's own
 * unsaved edits put back on top, so neither side's change is lost. `taken` members come from the
 * stored document even where the working copy differs (what a section just saved itself).
 * Answers the new baseline text.
 */
export function rebase(work: Profile, baseline: string, stored: Profile, taken: string[] = []): string {
  const edits = editedMembers(work, baseline).filter((k) => !taken.includes(k))
  const kept = Object.fromEntries(edits.map((k) => [k, deepCopy(work[k])]))
  const next = JSON.stringify(stored)
  revertTo(work, next)
  for (const k of edits) {
    if (kept[k] === undefined) delete work[k]
    else work[k] = kept[k]
  }
  return next
}

/** The saved profile with just the patched members changed: what a section saves on its own. */
export function savedWith(baseline: string, patch: Record<string, unknown>): Profile {
  const base = JSON.parse(baseline) as Profile
  for (const [k, v] of Object.entries(patch)) {
    if (v === undefined) delete base[k]
    else base[k] = deepCopy(v)
  }
  return base
}

export function pick(p: Profile, members: string[]): Record<string, unknown> {
  return Object.fromEntries(members.map((k) => [k, p[k]]))
}

// ---- spam rules -------------------------------------------------------------------------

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

// ---- AI ---------------------------------------------------------------------------------

export const OLLAMA_URL = 'http://127.0.0.1:11434'

export function recommendedModel(ramGb: number): string {
  if (ramGb >= 32) return 'gemma3:12b'
  if (ramGb >= 12) return 'gemma3:4b'
  return 'gemma3:1b'
}

export const MODEL_SIZES: Record<string, string> = {
  'gemma3:1b': '0,8 GB',
  'gemma3:4b': '3,3 GB',
  'gemma3:12b': '8,1 GB',
  'qwen3:4b': '2,6 GB',
  'llama3.1:8b': '4,9 GB',
}

/** Compares three dot-separated numbers; missing or non-numeric parts count 0. */
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) => [0, 1, 2].map((i) => {
    const n = parseInt(v.split('.')[i] ?? '', 10)
    return Number.isFinite(n) ? n : 0
  })
  const pa = parts(a)
  const pb = parts(b)
  for (let i = 0; i < 3; i++) if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1
  return 0
}

export function isLocalAddress(url: string): boolean {
  return /^https?:\/\/(127\.|localhost|\[::1\])/i.test(url.trim())
}

export function savedAddress(typed: string): string {
  return typed.trim() || OLLAMA_URL
}

export function pullText(p: { status: string; hotovo_mb: number; spolu_mb: number } | null): string {
  if (!p) return 'Pripájam sa k Ollame…'
  const fixed: Record<string, string> = {
    'pulling manifest': 'Zisťujem, čo treba stiahnuť…',
    'verifying sha256 digest': 'Overujem stiahnuté dáta…',
    'writing manifest': 'Zapisujem…',
    'removing any unused layers': 'Upratujem…',
    success: 'Hotovo',
    hotovo: 'Hotovo',
  }
  if (p.status in fixed) return fixed[p.status]
  if (p.status.startsWith('pulling ') && p.spolu_mb > 0) return `Sťahujem ${Math.round(p.hotovo_mb)} / ${Math.round(p.spolu_mb)} MB`
  return p.status
}

export function sizeGb(bytes: number | null | undefined): string {
  if (bytes == null) return '?'
  return (bytes / 1e9).toLocaleString('sk-SK', { maximumFractionDigits: 1 }) + ' GB'
}

export function securityLabel(uroven: string): string {
  if (uroven === 'pq') return '🛡 Post-kvantové'
  if (uroven === 'klasicke' || uroven === 'system') return '🔒 Šifrované klasicky'
  if (uroven === 'nesifrovane') return '⚠ Nešifrované'
  return '⚠ Pozor'
}

export interface AppleInfo {
  stav?: string
  jazyk?: string
  jazyk_podporovany?: boolean
  podporovane?: string[]
}

/**
 * Setup advice for the system's own AI where the system has it but it is not ready; null where
 * it is ready or the platform has none (the provider's reason is shown then).
 */
export function appleAdvice(info: AppleInfo | null | undefined): string | null {
  const stav = info?.stav ?? ''
  if (!info || stav === '' || stav === 'ok' || stav === 'ina_platforma') return null
  let t = 'Zapni Apple Intelligence v Nastaveniach systému (Apple Intelligence a Siri) a počkaj, kým systém model stiahne.'
  if (info.jazyk && info.jazyk_podporovany === false) {
    t += ` Jazyk zariadenia (${info.jazyk}) Apple Intelligence zatiaľ nepodporuje`
    t += info.podporovane && info.podporovane.length ? `; podporované: ${info.podporovane.join(', ')}.` : '.'
  }
  return t
}

/** How the local runtime is updated, by the kind of its installation. */
export function updateHint(kind: string): string {
  switch (kind) {
    case '':
      return 'Ollama nie je nainštalovaná; stiahni ju zo stránky jej autorov.'
    case 'app':
      return 'Aplikácia Ollama sa aktualizuje sama po reštarte, alebo ju stiahni znova.'
    case 'brew':
      return 'Aktualizuješ ju príkazom brew upgrade ollama.'
    case 'windows':
      return 'Ollama vo Windows sa aktualizuje sama cez ikonu v systémovej lište, alebo ju stiahni znova.'
    case 'linux':
      return 'V Linuxe spusti znova inštalačný skript zo stránky Ollamy.'
    default:
      return 'Stiahni novú verziu zo stránky Ollamy.'
  }
}

// ---- accounts section -------------------------------------------------------------------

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

// ---- signatures section -----------------------------------------------------------------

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
