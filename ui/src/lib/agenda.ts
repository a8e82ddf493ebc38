// The calendar agenda of the list column and the texts of the event card.

import { parse_day } from './calendar'
import type { CalEvent } from './api_types'

export interface AgendaDay {
  datum: string
  events: CalEvent[]
}

export function agenda_days(events: CalEvent[]): AgendaDay[] {
  const by = new Map<string, CalEvent[]>()
  for (const e of events) {
    const list = by.get(e.datum)
    if (list) list.push(e)
    else by.set(e.datum, [e])
  }
  return [...by.keys()].sort().map((datum) => ({
    datum,
    events: by.get(datum)!.slice().sort((a, b) => ((a.cas ?? '') < (b.cas ?? '') ? -1 : (a.cas ?? '') > (b.cas ?? '') ? 1 : 0)),
  }))
}

export function day_words(datum: string): string {
  const d = parse_day(datum)
  return d ? d.toLocaleDateString('sk-SK', { weekday: 'long', day: 'numeric', month: 'long' }) : datum
}

export function day_heading(datum: string, now: Date = new Date()): string {
  const d = parse_day(datum)
  const words = day_words(datum)
  if (!d) return words
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate())
  const diff = Math.round((d.getTime() - today.getTime()) / 86400000)
  if (diff === 0) return `Dnes · ${words}`
  if (diff === 1) return `Zajtra · ${words}`
  if (diff === -1) return `Včera · ${words}`
  return words
}

const timed = (e: CalEvent) => !e.cely_den && !!e.cas

export function event_time(e: CalEvent): string {
  return timed(e) ? `${e.cas}${e.cas_do ? `–${e.cas_do}` : ''}` : 'celý deň'
}

export function event_meta(e: CalEvent): string {
  return [e.miesto, e.zdroj].filter((x) => !!x).join(' · ')
}

/** "Kedy:" of the event card. */
export function event_when(e: CalEvent, now: Date = new Date()): string {
  const end = e.datum_do && e.datum_do !== e.datum ? ` – ${day_words(e.datum_do)}` : ''
  return `${day_heading(e.datum, now)}${end} · ${event_time(e)}`
}
