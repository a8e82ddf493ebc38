// Slovak formats of times, sizes, initials and counts, the Slovak order of texts, and the time
// choices for snoozing.

export interface SnoozeChoice {
  l: string
  t: Date
}

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()

function at(base: Date, dayOffset: number, hour: number): Date {
  return new Date(base.getFullYear(), base.getMonth(), base.getDate() + dayOffset, hour, 0, 0, 0)
}

export function snooze_presets(now: Date = new Date()): SnoozeChoice[] {
  const out: SnoozeChoice[] = []
  const later = now.getHours() < 15 ? at(now, 0, 18) : new Date(now.getTime() + 3 * 3600_000)
  if (sameDay(later, now)) out.push({ l: 'Neskôr dnes', t: later })
  out.push({ l: 'Zajtra ráno', t: at(now, 1, 8) })
  const dow = now.getDay() // 0 = Sunday
  if (dow >= 1 && dow <= 4) out.push({ l: 'Tento víkend', t: at(now, 6 - dow, 9) })
  out.push({ l: 'Budúci týždeň', t: at(now, (8 - dow) % 7 || 7, 8) })
  return out
}

const two = (n: number) => String(n).padStart(2, '0')
const hhmm = (d: Date) => `${two(d.getHours())}:${two(d.getMinutes())}`

export function format_snooze_time(time: Date, now: Date = new Date()): string {
  if (sameDay(time, now)) return 'dnes ' + hhmm(time)
  if (sameDay(time, at(now, 1, 0))) return 'zajtra ' + hhmm(time)
  const day = new Intl.DateTimeFormat('sk-SK', { weekday: 'short', day: 'numeric', month: 'numeric' }).format(time)
  return `${day} ${hhmm(time)}`
}

/** The time beside a preset's label, without the day word the label already says ("Neskôr dnes · 18:00"). */
export function preset_time(label: string, time: Date, now: Date = new Date()): string {
  const text = format_snooze_time(time, now)
  const day = /^(dnes|zajtra) /.exec(text)?.[1]
  return day && label.toLocaleLowerCase('sk').includes(day) ? hhmm(time) : text
}

/** The value of a date-and-time input one full hour ahead. */
/** A time as a datetime-local field holds it: local, to the minute. */
export const local_time_input = (d: Date): string =>
  `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`

export function next_full_hour_input(now: Date = new Date()): string {
  const d = new Date(now.getTime() + 3600_000)
  d.setMinutes(0, 0, 0)
  return local_time_input(d)
}

// The list's dates and the footer's title are written by hand in the Slovak short forms
// ("5. 1.", "5. 1. 2025", "5. 1. 2025 9:07:03", as the Slovak locale writes them): the first
// date formatter of a page costs 10-20 ms to make, and the first screen needs no other.
const dayMonth = (d: Date) => `${d.getDate()}. ${d.getMonth() + 1}.`
const dayMonthYear = (d: Date) => `${dayMonth(d)} ${d.getFullYear()}`

export function format_list_date(text: string, now: Date = new Date()): string {
  if (!text) return ''
  const d = new Date(text)
  if (Number.isNaN(d.getTime())) return text
  if (sameDay(d, now)) return hhmm(d)
  return d.getFullYear() === now.getFullYear() ? dayMonth(d) : dayMonthYear(d)
}

/** A moment as the Slovak locale writes a date and time: "5. 1. 2025 9:07:03". */
export function format_date_time(d: Date): string {
  return `${dayMonthYear(d)} ${d.getHours()}:${two(d.getMinutes())}:${two(d.getSeconds())}`
}

// Made with its first use: sorting by name is not what a start does.
let collator: Intl.Collator | null = null
/** Compares two texts in the Slovak alphabetical order. */
export function compare_sk(a: string, b: string): number {
  collator ??= new Intl.Collator('sk')
  return collator.compare(a, b)
}

export function format_size(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`
  if (bytes < 1048576) return `${Math.round(bytes / 1024)} kB`
  return `${(bytes / 1048576).toFixed(1)} MB`
}

export function initials(name: string, address: string): string {
  const text = (name ?? '').trim() || (address ?? '').trim() || '?'
  const parts = text.split(/[\s.@_-]+/).filter(Boolean)
  const chars =
    parts.length >= 2
      ? [...parts[0]][0] + [...parts[1]][0]
      : [...(parts[0] ?? text)].slice(0, 2).join('')
  return chars.toLocaleUpperCase('sk')
}

const SK_PLURAL = new Intl.PluralRules('sk')

/**
 * The Slovak word for a count, by the language's own plural rules: `one` for 1, `few` for 2 to
 * 4, `many` for 0, 5 or more (21 and 22 too) and fractions ("1 kontakt", "3 kontakty", "5 kontaktov").
 * Every counted text on the screen goes through it.
 */
export function sk_plural(n: number, one: string, few: string, many: string): string {
  const form = SK_PLURAL.select(n)
  return form === 'one' ? one : form === 'few' ? few : many
}

/** The count and its word: "3 kontakty". */
export const sk_count = (n: number, one: string, few: string, many: string): string => `${n} ${sk_plural(n, one, few, many)}`

/** "1 správa", "3 správy", "5 správ". */
export const message_count = (n: number): string => sk_count(n, 'správa', 'správy', 'správ')

/** "1 súbor", "3 súbory", "5 súborov". */
export const file_count = (n: number): string => sk_count(n, 'súbor', 'súbory', 'súborov')

/** The title of a list row's thread size: "2 správy vo vlákne". */
export const thread_size_title = (n: number): string => `${message_count(n)} vo vlákne`

/** "v zariadení je 1 kontakt", "sú 3 kontakty", "je 5 kontaktov". */
export const contacts_on_device = (n: number): string =>
  `v zariadení ${sk_plural(n, 'je', 'sú', 'je')} ${sk_count(n, 'kontakt', 'kontakty', 'kontaktov')}`

/** "1 účet", "3 účty", "5 účtov". */
export function accountCountText(n: number): string {
  return sk_count(n, 'účet', 'účty', 'účtov')
}
