// Loading the calendar for the window: the companion platform's events and the CalDAV events,
// merged in the companion's event shape, with every source's problem kept as a text.

import type { Api } from './api'
import type { CalEvent, DavEvent } from './api_types'
import { add_days, day_text, local_day } from './calendar'
import { error_text } from './invoke'
import type { Profile } from './types'

export const NO_CALENDAR = 'Kalendár prichádza z Kabrixa alebo z CalDAV (iCloud, Fastmail…). Pripoj ho v Nastaveniach.'

interface DavCollection { enabled?: boolean }
interface DavAccountLike { calendars?: DavCollection[] }

const str = (x: unknown): string => (typeof x === 'string' ? x : '')
const opt = (x: unknown): string | null => (typeof x === 'string' && x !== '' ? x : null)

export function has_dav_calendar(p: Profile | null): boolean {
  const dav = (p?.dav ?? []) as DavAccountLike[]
  return Array.isArray(dav) && dav.some((a) => (a.calendars ?? []).some((c) => c.enabled))
}

export function dav_to_event(e: Partial<DavEvent>): CalEvent {
  return {
    id: str(e.uid), zdroj: str(e.calendar), nazov: str(e.title), datum: str(e.date),
    datum_do: opt(e.date_to), cas: opt(e.time), cas_do: opt(e.time_to), cely_den: e.all_day === true,
    farba: opt(e.color), poznamka: null, miesto: opt(e.location), odkaz: null,
  }
}

/** Yesterday to today + 60 days, widened by the range the full calendar shows. */
export function load_range(now: Date, shown: [string, string] | null): [string, string] {
  const today = local_day(now)
  let from = day_text(add_days(today, -1))
  let to = day_text(add_days(today, 60))
  if (shown) {
    if (shown[0] < from) from = shown[0]
    if (shown[1] > to) to = shown[1]
  }
  return [from, to]
}

export type CalendarSources = Pick<Api, 'kabrixKalendar' | 'davEvents'>

export interface Loaded {
  error: string
  events: CalEvent[]
  problems: string[]
}

export async function load_calendar(p: Profile | null, range: [string, string], api: CalendarSources): Promise<Loaded> {
  const kabrix = !!p?.kabrix?.url
  const dav = has_dav_calendar(p)
  if (!kabrix && !dav) return { error: NO_CALENDAR, events: [], problems: [] }
  const events: CalEvent[] = []
  const problems: string[] = []
  if (kabrix) {
    try {
      const list = (await api.kabrixKalendar(range[0], range[1]))?.udalosti
      if (Array.isArray(list)) events.push(...list)
    } catch (e) {
      problems.push(`Kabrix: ${error_text(e)}`)
    }
  }
  if (dav) {
    try {
      const r = await api.davEvents(range[0], range[1])
      const [list, probs] = Array.isArray(r) ? r : [[], []]
      if (Array.isArray(probs)) problems.push(...probs.map(String))
      if (Array.isArray(list)) events.push(...list.map((e) => dav_to_event(e)))
    } catch (e) {
      problems.push(`CalDAV: ${error_text(e)}`)
    }
  }
  return { error: '', events, problems }
}
