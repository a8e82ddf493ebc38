// Date arithmetic of the calendar views. Every date is a local calendar day: texts are
// "YYYY-MM-DD" and Date values sit at local midnight, so a daylight-saving change never
// moves an entry to a neighbouring day.

export type CalView = 'den' | '3dni' | 'tyzden' | 'mesiac' | 'rok'

export interface CalEntry {
  id: string
  nazov: string
  datum: string
  datum_do?: string | null
  cas?: string | null
  cas_do?: string | null
  cely_den?: boolean
  miesto?: string | null
  farba?: string | null
}

export const CAL_VIEWS: { id: CalView; label: string }[] = [
  { id: 'den', label: 'Deň' },
  { id: '3dni', label: '3 dni' },
  { id: 'tyzden', label: 'Týždeň' },
  { id: 'mesiac', label: 'Mesiac' },
  { id: 'rok', label: 'Rok' },
]

export const MONTHS = ['január', 'február', 'marec', 'apríl', 'máj', 'jún', 'júl', 'august',
  'september', 'október', 'november', 'december']
export const WEEKDAYS = ['Po', 'Ut', 'St', 'Št', 'Pi', 'So', 'Ne']

/** The longest run of days one entry is drawn on. */
export const MAX_ENTRY_DAYS = 62
export const HOUR_PX = 48
export const CELL_ENTRIES = 4

export function is_cal_view(v: string): v is CalView {
  return CAL_VIEWS.some((x) => x.id === v)
}

export function parse_day(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text ?? '')
  if (!m) return null
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return d.getMonth() === Number(m[2]) - 1 ? d : null
}

const pad = (n: number) => String(n).padStart(2, '0')

export function day_text(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

export function local_day(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate())
}

export function add_days(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n)
}

/** Months forward or back, keeping the day of the month or taking the target month's last day. */
export function add_months(d: Date, n: number): Date {
  const first = new Date(d.getFullYear(), d.getMonth() + n, 1)
  const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate()
  return new Date(first.getFullYear(), first.getMonth(), Math.min(d.getDate(), last))
}

/** Monday on or before the day. */
export function monday_of(d: Date): Date {
  return add_days(d, -((d.getDay() + 6) % 7))
}

export function view_days(view: CalView, anchor: Date): Date[] {
  const a = local_day(anchor)
  const run = (start: Date, n: number) => Array.from({ length: n }, (_, i) => add_days(start, i))
  switch (view) {
    case 'den': return [a]
    case '3dni': return run(a, 3)
    case 'tyzden': return run(monday_of(a), 7)
    case 'mesiac': return month_grid(a)
    case 'rok': return []
  }
}

/** The 42 days of a month sheet, from the Monday on or before the first. */
export function month_grid(anchor: Date): Date[] {
  const start = monday_of(new Date(anchor.getFullYear(), anchor.getMonth(), 1))
  return Array.from({ length: 42 }, (_, i) => add_days(start, i))
}

export function view_range(view: CalView, anchor: Date): [string, string] {
  if (view === 'rok') {
    const y = anchor.getFullYear()
    return [day_text(new Date(y, 0, 1)), day_text(new Date(y, 11, 31))]
  }
  const days = view_days(view, anchor)
  return [day_text(days[0]), day_text(days[days.length - 1])]
}

export function step_anchor(view: CalView, anchor: Date, dir: 1 | -1): Date {
  switch (view) {
    case 'rok': return add_months(anchor, 12 * dir)
    case 'mesiac': return add_months(anchor, dir)
    case 'tyzden': return add_days(anchor, 7 * dir)
    case '3dni': return add_days(anchor, 3 * dir)
    case 'den': return add_days(anchor, dir)
  }
}

export function view_title(view: CalView, anchor: Date): string {
  if (view === 'rok') return String(anchor.getFullYear())
  if (view === 'mesiac') return `${MONTHS[anchor.getMonth()]} ${anchor.getFullYear()}`
  const days = view_days(view, anchor)
  const a = days[0]
  const b = days[days.length - 1]
  if (a.getMonth() === b.getMonth() && a.getFullYear() === b.getFullYear())
    return `${a.getDate()}. – ${b.getDate()}. ${MONTHS[b.getMonth()]} ${b.getFullYear()}`
  const short = (d: Date) => `${d.getDate()}. ${MONTHS[d.getMonth()].slice(0, 3)}`
  return `${short(a)} – ${short(b)} ${b.getFullYear()}`
}

// An entry whose time cannot be read is drawn with the day's untimed entries rather than not at all.
const untimed = (e: CalEntry) => !!e.cely_den || !e.cas || hours_of(e.cas) === null

/** Entries on each day they cover (at most the first 62), each day's list ordered for display. */
export function entries_by_day<E extends CalEntry>(entries: E[]): Map<string, E[]> {
  const out = new Map<string, E[]>()
  for (const e of entries) {
    const from = parse_day(e.datum)
    if (!from) continue
    // An end before the start (a mistyped entry) still shows on its first day rather than vanishing.
    const end = (e.datum_do && parse_day(e.datum_do)) || from
    const to = end < from ? from : end
    for (let i = 0, d = from; i < MAX_ENTRY_DAYS && d <= to; i++, d = add_days(from, i)) {
      const key = day_text(d)
      const list = out.get(key)
      if (list) list.push(e)
      else out.set(key, [e])
    }
  }
  for (const list of out.values()) list.sort(entry_order)
  return out
}

function entry_order(a: CalEntry, b: CalEntry): number {
  const ua = untimed(a)
  const ub = untimed(b)
  if (ua !== ub) return ua ? -1 : 1
  if (ua) return 0
  const ta = a.cas ?? ''
  const tb = b.cas ?? ''
  return ta < tb ? -1 : ta > tb ? 1 : 0
}

/** What a month cell shows: up to four entries and the "+N ďalšie" line for the rest. */
export function month_cell<E extends CalEntry>(list: E[]): { shown: E[]; more: string } {
  const rest = list.length - CELL_ENTRIES
  return { shown: list.slice(0, CELL_ENTRIES), more: rest > 0 ? `+${rest} ďalšie` : '' }
}

/** Hours since midnight of "HH:MM" (also "H:MM", and "HH.MM" as some calendars write it). */
export function hours_of(time: string): number | null {
  const m = /^\s*(\d{1,2})[:.](\d{2})/.exec(time ?? '')
  if (!m) return null
  const h = Number(m[1])
  const min = Number(m[2])
  if (min > 59 || h > 24 || (h === 24 && min > 0)) return null
  return h + min / 60
}

/** Position of a timed entry in the 24-hour grid; none for all-day and untimed entries. */
export function timed_box(e: CalEntry): { top: number; height: number } | null {
  if (untimed(e)) return null
  const start = hours_of(e.cas ?? '')
  if (start === null) return null
  const end = hours_of(e.cas_do ?? '') ?? start + 1
  const duration = Math.max(0.5, end - start)
  return { top: start * HOUR_PX, height: Math.max(22, duration * HOUR_PX - 2) }
}

export function all_day_entries<E extends CalEntry>(list: E[]): E[] {
  return list.filter(untimed)
}

export function timed_entries<E extends CalEntry>(list: E[]): E[] {
  return list.filter((e) => !untimed(e))
}

export function entry_tooltip(e: CalEntry): string {
  return e.miesto ? `${e.nazov} · ${e.miesto}` : e.nazov
}

export function entry_time(e: CalEntry): string {
  if (untimed(e)) return ''
  const h = hours_of(e.cas ?? '') ?? 0
  const min = Math.round((h % 1) * 60)
  return `${pad(Math.floor(h))}:${pad(min)}`
}

export function same_day(a: Date, b: Date): boolean {
  return day_text(a) === day_text(b)
}
