// The companion platform's settings section without its view: the address typed for pairing,
// the device name, the words and counts it shows, the firm and mailbox choices, and the armed
// removal of a paired device.
import type { Profile } from './types'
import { sk_count } from './format'

/** The platform's built-in instances offered beside the address field. */
export const KABRIX_PRESETS: readonly { nazov: string; url: string }[] = [
  { nazov: 'Kabrix', url: 'https://api.kabrix.sk' },
  { nazov: 'Kabrix Business', url: 'https://api.business.kabrix.sk' },
]

/** The instance's settings as the profile holds them. */
export interface KabrixSettings {
  url: string
  nazov: string
  pouzivatel: string
  firmy: number[]
  posta: boolean
  posta_ucty: number[]
  google_kontakty: boolean
}

export function kabrix_settings(p: Profile | null | undefined): KabrixSettings {
  const k = (p?.kabrix ?? {}) as Record<string, unknown>
  const ids = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is number => typeof x === 'number') : [])
  return {
    url: typeof k.url === 'string' ? k.url : '',
    nazov: typeof k.nazov === 'string' ? k.nazov : '',
    pouzivatel: typeof k.pouzivatel === 'string' ? k.pouzivatel : '',
    firmy: ids(k.firmy),
    posta: k.posta === true,
    posta_ucty: ids(k.posta_ucty),
    google_kontakty: k.google_kontakty !== false,
  }
}

const API_HOST = /^(admin|app|kabrix|crm|api)\.(.+\..+)$/i

/**
 * The platform's admin, app, kabrix, crm or api host of a domain becomes its api host over
 * https; anything else stays as typed (a local or self-hosted address is the user's to give).
 */
export function normalize_kabrix_url(text: string): string {
  const t = text.trim()
  let u: URL
  try {
    u = new URL(t.includes('://') ? t : `https://${t}`)
  } catch {
    return text
  }
  const m = API_HOST.exec(u.hostname)
  return m ? `https://api.${m[2]}` : text
}

/** The device name offered for pairing, from the browser's platform and user-agent texts. */
export function kabrix_device_default(platform: string, userAgent: string): string {
  const text = `${platform} ${userAgent}`.toLowerCase()
  if (text.includes('mac')) return 'Mac'
  if (text.includes('win')) return 'Windows'
  if (text.includes('android')) return 'Android'
  if (text.includes('linux')) return 'Linux'
  return 'Zariadenie'
}

/** A pairing code is at least 8 characters once trimmed. */
export const code_ready = (code: string, url: string, busy: boolean): boolean => !busy && code.trim().length >= 8 && url.trim() !== ''

/** N + " účet" (1), " účty" (below 5) or " účtov". */
export const account_count = (n: number): string => sk_count(n, 'účet', 'účty', 'účtov')

/** N + " nová" (1), " nové" (below 5) or " nových". */
export const unread_count = (n: number): string => sk_count(n, 'nová', 'nové', 'nových')

/** Two initials from the name, else the address, without leading non-alphanumerics. */
export function initials(name: string, email: string): string {
  const from = (name || email).replace(/^[^\p{L}\p{N}]+/u, '')
  return [...from].slice(0, 2).join('').toUpperCase()
}

/** A platform time; one without a zone is UTC. "—" when there is none. */
export function platform_time(t: string | null | undefined): string {
  if (!t) return '—'
  const zoned = /(?:Z|[+-]\d\d:?\d\d)$/i.test(t) ? t : `${t.replace(' ', 'T')}Z`
  const d = new Date(zoned)
  return Number.isNaN(d.getTime()) ? t : d.toLocaleString('sk-SK')
}

/** An empty choice means every firm (or mailbox) is on. */
export const chosen = (list: number[], id: number): boolean => list.length === 0 || list.includes(id)

export const FIRM_NEEDED = 'Aspoň jedna firma musí ostať zapnutá.'

/**
 * The firm list after a toggle: an empty result is refused; all firms on is stored as the
 * empty list.
 */
export function toggle_firm(list: number[], all: number[], id: number): { firmy: number[] } | { error: string } {
  const base = list.length === 0 ? all : list
  const next = base.includes(id) ? base.filter((x) => x !== id) : [...base, id]
  if (next.length === 0) return { error: FIRM_NEEDED }
  return { firmy: all.every((x) => next.includes(x)) ? [] : next }
}

/** The mailbox list after a click: the mailbox joins or leaves the chosen ones. */
export const toggle_mailbox = (list: number[], id: number): number[] => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id])

export const mailbox_title = (list: number[], id: number): string =>
  list.includes(id) ? 'Klik = odobrať z výberu' : 'Klik = vybrať len túto (a ďalšie zaškrtnuté)'

export function mailbox_summary(list: number[], all: number[]): string {
  const shown = all.filter((id) => list.includes(id)).length
  const head = list.length === 0 || shown === 0 ? 'V paneli sú všetky schránky' : `V paneli: ${shown} z ${all.length}`
  return `${head} · výber je v profile, platí na všetkých zariadeniach.`
}

export const AKCIA_BADGE: Record<string, string> = { novy: 'pridá sa', aktualizuje: 'aktualizuje sa' }
export const akcia_badge = (a: string): string => AKCIA_BADGE[a] ?? 'už je tu, len overí'
export const stav_text = (s: string): string => (s === 'ok' ? 'overený Tarvionom' : s === 'chyba' ? 'chyba pri overení' : 'ešte neoverený')

/** The line after importing accounts: the result texts, or that there was nothing to take. */
export const import_line = (lines: unknown): string =>
  Array.isArray(lines) && lines.length > 0 ? lines.join(' · ') : 'V Kabrixe nie sú pripravené žiadne poštové účty.'

export interface ContactCounts {
  google_dovod?: string
  zdroje?: Record<string, number>
}
export const count_of = (c: ContactCounts | null, source: string): number => c?.zdroje?.[source] ?? 0
export const contacts_line = (c: ContactCounts | null): string =>
  `Kontakty obnovené: Kabrix ${count_of(c, 'kabrix')}, Google ${count_of(c, 'google')}.`

export const signatures_line = (p: Profile): string => {
  const list = Array.isArray(p.signatures) ? (p.signatures as { source?: unknown }[]) : []
  const n = list.filter((s) => typeof s?.source === 'string' && s.source.startsWith('kabrix:')).length
  return `Podpisy z Kabrixa: ${n}. Nájdeš ich v karte Podpisy.`
}

export const ARM_MS = 6000

/**
 * The two-step removal of a paired device: the first click arms the row for 6 seconds, a second
 * click within them runs; a click after them (or on another row) arms again.
 */
export class ArmedRemoval {
  armed: { id: number; at: number } | null = null

  click(id: number, now: number): 'armed' | 'run' {
    if (this.armed && this.armed.id === id && now - this.armed.at < ARM_MS) {
      this.armed = null
      return 'run'
    }
    this.armed = { id, at: now }
    return 'armed'
  }

  isArmed(id: number, now: number): boolean {
    return !!this.armed && this.armed.id === id && now - this.armed.at < ARM_MS
  }

  disarm(): void {
    this.armed = null
  }
}

export const device_removed_line = (mine: boolean, wiped: boolean, name: string): string =>
  mine
    ? wiped
      ? 'Toto zariadenie je odpárované a vyčistené: účty, správy aj heslá sú preč.'
      : 'Toto zariadenie je odpárované. Účty a správy ostali.'
    : `Zariadenie „${name}“ už nemá prístup.`
