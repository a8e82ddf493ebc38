// Contacts as the window shows them: the card of one contact or firm, the form of a new person
// for the companion's address book, and the contacts view with its source tabs and its groups
// by company. Companion rows have ids "mk" + number (persons) and "mf" + number (firms).

import { bezdia } from './fold'
import { compare_sk } from './format'
import type { ContactRow, Profile } from './types'


export const is_firm = (c: Pick<ContactRow, 'id'>) => c.id.startsWith('mf')

/** The companion's number of a row: the id without its "mk" or "mf". */
export const contact_number = (id: string): number => Number(id.replace(/^m[kf]/, ''))

/** A firm's position without the leading "firma" or "firma · ". */
export const firm_position = (position: string): string => (position ?? '').replace(/^firma( · )?/, '')

/** The pill of the card: the source's own name. */
export function source_pill(source: string): string {
  if (source === 'kabrix') return 'Kabrix'
  if (source.startsWith('dav:')) return 'CardDAV'
  return source
}

export const can_edit = (c: ContactRow, canEdit: boolean) => canEdit && c.source === 'kabrix'

const companies_of = (c: ContactRow): string[] =>
  c.companies && c.companies.length > 0 ? c.companies : c.company ? [c.company] : []

/** The line under the name: a firm's position, or a person's position and companies. */
export function card_subline(c: ContactRow): string {
  if (is_firm(c)) return firm_position(c.position)
  return [c.position, companies_of(c).join(', ')].filter(Boolean).join(' · ')
}

/** The heading of a row or card: its name, else its firm (a card of a firm names none), its
 * e-mail or its phone, whichever it has first. */
export function shown_name(c: Pick<ContactRow, 'name' | 'company' | 'email' | 'phone'>): string {
  return [c.name, c.company, c.email, c.phone].map((t) => (t ?? '').trim()).find(Boolean) ?? ''
}

/** What "Napísať" hands to the composer. */
export function write_text(c: ContactRow): string {
  const name = (c.name ?? '').trim()
  if (!name || name === c.email) return c.email
  return `${name} <${c.email}>`
}

/** First word and the rest of a name, without quotes and angle brackets. */
export function split_name(text: string): { meno: string; priezvisko: string } {
  const words = (text ?? '').replace(/["<>]/g, '').trim().split(/\s+/).filter(Boolean)
  return { meno: words[0] ?? '', priezvisko: words.slice(1).join(' ') }
}

export interface EditForm {
  nazov: string
  meno: string
  priezvisko: string
  email: string
  telefon: string
  firma_nazov: string
  pozicia: string
}

export function edit_form(c: ContactRow): EditForm {
  const { meno, priezvisko } = split_name(c.name)
  return {
    nazov: c.name ?? '',
    meno,
    priezvisko,
    email: c.email ?? '',
    telefon: c.phone ?? '',
    firma_nazov: companies_of(c)[0] ?? '',
    pozicia: c.position ?? '',
  }
}

/** The change sent to the companion: a firm's three fields, or a person's six. */
export function edit_payload(c: ContactRow, f: EditForm): Record<string, unknown> {
  const id = contact_number(c.id)
  if (is_firm(c)) return { id, firma: true, nazov: f.nazov, email: f.email, telefon: f.telefon }
  return { id, meno: f.meno, priezvisko: f.priezvisko, email: f.email, telefon: f.telefon, pozicia: f.pozicia, firma_nazov: f.firma_nazov }
}

// ---- a new person ------------------------------------------------------------------------

export interface NewForm {
  meno: string
  priezvisko: string
  email: string
  telefon: string
  pozicia: string
  firma_nazov: string
  poznamka: string
}

export function new_form(preset: { name?: string; email?: string }): NewForm {
  return { ...split_name(preset.name ?? ''), email: preset.email ?? '', telefon: '', pozicia: '', firma_nazov: '', poznamka: '' }
}

/** Up to six firms whose name contains the typed text and is not that text. */
export function firm_suggestions(firms: ContactRow[], typed: string): ContactRow[] {
  const t = bezdia(typed ?? '')
  if (!t) return []
  return firms.filter((f) => bezdia(f.name).includes(t) && bezdia(f.name) !== t).slice(0, 6)
}

export function matching_firm(firms: ContactRow[], typed: string): ContactRow | null {
  const t = (typed ?? '').trim().toLowerCase()
  return t ? firms.find((f) => f.name.toLowerCase() === t) ?? null : null
}

export const can_save_new = (f: NewForm, saving: boolean) =>
  !saving && (!!f.email.trim() || (!!f.meno.trim() && !!f.priezvisko.trim()))

/** The record of `kabrix_novy_kontakt`. */
export function new_contact_record(f: NewForm, firms: ContactRow[]): Record<string, unknown> {
  const m = matching_firm(firms, f.firma_nazov)
  return { ...f, firma_id: m ? contact_number(m.id) : null }
}

/** The message after saving; a typed firm that matches none was created with the person. */
export function new_contact_message(existuje: boolean, f: NewForm, firms: ContactRow[]): string {
  if (existuje) return `V Adresári už je: ${f.meno}. Nič sa nezdvojilo.`
  const created = !!f.firma_nazov.trim() && !matching_firm(firms, f.firma_nazov)
  return 'Uložené do Adresára Kabrixa (označené „z Tarvionu“)' + (created ? ', firma založená' : '') + '.'
}

// ---- the contacts view -------------------------------------------------------------------

export type SourceTab = 'all' | 'kabrix' | 'google' | 'dav'

export const source_class = (source: string): Exclude<SourceTab, 'all'> =>
  source === 'kabrix' ? 'kabrix' : source === 'google' ? 'google' : 'dav'

/** The source as the list names it; a DAV source by its account's name. */
export function source_label(source: string, profile: Profile | null): string {
  if (source === 'kabrix') return 'Kabrix'
  if (source === 'google') return 'Google'
  if (source.startsWith('dav:')) {
    const dav = Array.isArray(profile?.dav) ? (profile!.dav as { id: string; name?: string }[]) : []
    const a = dav.find((x) => x.id === source.slice(4))
    if (a?.name) return a.name
  }
  return 'CardDAV'
}

const TAB_LABELS: [SourceTab, string][] = [['all', 'Všetky'], ['kabrix', 'Kabrix'], ['google', 'Google'], ['dav', 'CardDAV']]

/** The number of contacts in the table, from its count by source (`contacts_counts`). */
export const table_total = (table: Record<string, number> | undefined): number =>
  Object.values(table ?? {}).reduce((a, n) => a + n, 0)

/**
 * The tabs, only when some contact came from Google or DAV; empty sources have no tab. The
 * counts are the rows of `list`, or, given `table` (the table's count by source, for the
 * view without a search), the whole table's.
 */
export function source_tabs(list: ContactRow[], table?: Record<string, number>): { id: SourceTab; label: string; count: number }[] {
  const count = { all: 0, kabrix: 0, google: 0, dav: 0 }
  if (table) for (const [source, n] of Object.entries(table)) count[source_class(source)] += n
  else for (const c of list) count[source_class(c.source)]++
  count.all = count.kabrix + count.google + count.dav
  if (count.all === 0 || count.google + count.dav === 0) return []
  return TAB_LABELS.filter(([id]) => id === 'all' || count[id] > 0).map(([id, label]) => ({ id, label, count: count[id] }))
}

export interface ContactGroup {
  name: string
  firm: ContactRow | null
  people: { c: ContactRow; also: string[] }[]
}

export const NO_FIRM = 'Bez firmy'

/**
 * People grouped by company (a person in two companies is in both); firms without people stay
 * only while searching; people without a company come last.
 */
export function contact_groups(list: ContactRow[], tab: SourceTab, searching: boolean): ContactGroup[] {
  const rows = tab === 'all' ? list : list.filter((c) => source_class(c.source) === tab)
  const groups = new Map<string, ContactGroup>()
  const group = (name: string) => {
    let g = groups.get(name)
    if (!g) groups.set(name, (g = { name, firm: null, people: [] }))
    return g
  }
  const loose: ContactGroup = { name: NO_FIRM, firm: null, people: [] }
  for (const c of rows) {
    if (is_firm(c)) {
      const g = group(c.name)
      if (!g.firm) g.firm = c
      continue
    }
    const names = companies_of(c)
    if (names.length === 0) loose.people.push({ c, also: [] })
    for (const n of names) group(n).people.push({ c, also: names.filter((x) => x !== n) })
  }
  const out = [...groups.values()].filter((g) => searching || g.people.length > 0).sort((a, b) => compare_sk(a.name, b.name))
  if (loose.people.length > 0) out.push(loose)
  return out
}

/** How many rows the contacts view adds at a time as the list is scrolled. */
export const CONTACTS_PAGE = 300

/**
 * The groups as far as the first `rows` rows reach (a person is a row, a firm without people
 * is one too); the last group shown may be cut.
 */
export function page_groups(groups: ContactGroup[], rows: number): ContactGroup[] {
  const out: ContactGroup[] = []
  let left = rows
  for (const g of groups) {
    if (left <= 0) break
    if (g.people.length === 0) {
      out.push(g)
      left--
      continue
    }
    out.push(g.people.length <= left ? g : { ...g, people: g.people.slice(0, left) })
    left -= g.people.length
  }
  return out
}

/** The number of rows `page_groups` can show in all. */
export const group_rows = (groups: ContactGroup[]): number => groups.reduce((a, g) => a + Math.max(g.people.length, 1), 0)

/** The heading's details of a group with a firm row: position, then e-mail and phone. */
export function group_details(g: ContactGroup): string {
  if (!g.firm) return ''
  return [firm_position(g.firm.position), g.firm.email, g.firm.phone].filter(Boolean).join(' · ')
}

/** The small line of a person row. */
export function person_line(c: ContactRow, also: string[], tab: SourceTab, profile: Profile | null): string {
  return [c.position, also.length > 0 ? `aj: ${also.join(', ')}` : '', tab === 'all' ? source_label(c.source, profile) : '']
    .filter(Boolean)
    .join(' · ')
}
