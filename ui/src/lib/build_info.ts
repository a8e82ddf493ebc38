// The front end's own version and build time, fixed into the bundle when it is built; the
// footer shows them and the start-up compares the version with the back end's.
import { format_date_time } from './format'

export const FRONT_VERSION: string = __TARVION_VERSION__
export const BUILD_TIME: string = __TARVION_BUILD_TIME__

const two = (n: number) => String(n).padStart(2, '0')

/** The footer's short form "{day}. {month}. {HH}:{MM}" in local time; empty for a bad stamp. */
export function build_time_short(iso: string): string {
  const d = new Date(iso)
  if (Number.isNaN(d.getTime())) return ''
  return `${d.getDate()}. ${d.getMonth() + 1}. ${two(d.getHours())}:${two(d.getMinutes())}`
}

/** The footer's title, the build time in the Slovak locale. */
export function build_time_title(iso: string): string {
  const d = new Date(iso)
  return Number.isNaN(d.getTime()) ? '' : `Zostavené ${format_date_time(d)}`
}
