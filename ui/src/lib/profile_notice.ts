// What the page says once damaged settings were set aside and replaced by sound ones.

import { format_date_time } from './format'

/** `at`: the moment of the setting-aside as the back end stamps it (RFC 3339). */
export function set_aside_text(at: string): string {
  const d = new Date(at)
  const when = Number.isNaN(d.getTime()) ? at : format_date_time(d)
  return `Uložené nastavenia boli poškodené, preto sa ${when} odložili bokom a platia nové. Skontroluj si ich, prosím.`
}
