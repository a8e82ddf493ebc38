// How the window shows the companion platform's notifications, and the work item (task or
// ticket) a notification's link points to. Loading them is kabrix_notif.ts.

import { platform_time } from './companion_mail'

export interface KabrixPolozka {
  id: number
  typ: 'task' | 'ticket' | string
  nazov: string
  stav: string | null
  priorita: string | null
  termin: string | null
  projekt: string | null
  riesitel: string | null
  popis: string | null
  firma: string | null
  osoba: string | null
  email: string | null
  odkaz: string | null
  vytvorene: string | null
  zmenene?: string | null
  spravy: { kto: string | null; interna: boolean; cas: string; text: string }[]
  suvisiace: { typ: string; id: number; nazov: string; stav: string | null }[]
}

/** The work item a link points to: a query parameter task or ticket whose value is digits. */
export function linked_item(odkaz: string | null | undefined): { typ: 'task' | 'ticket'; id: number } | null {
  const m = /[?&](task|ticket)=([^&#]*)/.exec(odkaz ?? '')
  if (!m || !/^\d+$/.test(m[2])) return null
  return { typ: m[1] as 'task' | 'ticket', id: Number(m[2]) }
}

/** Day, month, hours and minutes of a notification's time. */
export function notif_time(cas: string | null | undefined): string {
  const d = platform_time(cas ?? '')
  if (isNaN(d.getTime())) return cas ?? ''
  return d.toLocaleString('sk-SK', { day: 'numeric', month: 'numeric', hour: '2-digit', minute: '2-digit' })
}

/** Day, month, year, hours and minutes of an item's date; an unreadable one as it came. */
export function item_date(text: string | null | undefined): string {
  if (!text) return ''
  const d = platform_time(text)
  if (isNaN(d.getTime())) return text
  return d.toLocaleString('sk-SK', { day: 'numeric', month: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' })
}

/** The item's rows, each only when set. */
export function item_rows(p: KabrixPolozka): [string, string][] {
  const rows: [string, string | null][] = [
    ['Firma', p.firma],
    ['Osoba', p.osoba ? p.osoba + (p.email ? ` · ${p.email}` : '') : null],
    ['Rieši', p.riesitel],
    [p.typ === 'task' ? 'Projekt' : 'Zaradenie', p.projekt],
    ['Založené', p.vytvorene ? item_date(p.vytvorene) : null],
  ]
  return rows.filter((r): r is [string, string] => !!r[1])
}

export const item_chip = (p: KabrixPolozka) => `${p.typ === 'task' ? 'Úloha' : 'Tiket'} #${p.id}`
export const related_heading = (p: KabrixPolozka) => (p.typ === 'task' ? 'Z tiketu' : 'Úlohy z tiketu')
export const messages_heading = (p: KabrixPolozka) => (p.typ === 'task' ? 'Komentáre' : 'Správy')

const STATUS_COLORS: Record<string, string> = {
  new: '#2563EB', nove: '#2563EB', open: '#2563EB',
  todo: '#6B7280',
  in_progress: '#D97706', 'in-progress': '#D97706',
  waiting: '#7C3AED', pending: '#7C3AED',
  resolved: '#059669', done: '#059669',
  closed: '#6B7280', cancelled: '#6B7280',
}
const PRIORITY_COLORS: Record<string, string> = { urgent: '#DC2626', high: '#EA580C', medium: '#0891B2', low: '#6B7280' }

/** The colour of a work item's status chip (grey for a status it does not know). */
export const status_color = (stav: string): string => STATUS_COLORS[stav.toLowerCase()] ?? '#6B7280'
/** The colour of a work item's priority chip (grey for a priority it does not know). */
export const priority_color = (priorita: string): string => PRIORITY_COLORS[priorita.toLowerCase()] ?? '#6B7280'
