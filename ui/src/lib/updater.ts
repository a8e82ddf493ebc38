import { get_bridge, listen } from './bridge'
import { invoke_command, error_text } from './invoke'

/** What the shell's updater check answers for a newer version. */
export interface UpdateFound {
  rid: number
  currentVersion: string
  version: string
  date: string | null
  body: string
}

export type UpdateStateName = 'idle' | 'checking' | 'available' | 'none' | 'downloading' | 'ready' | 'error'

export interface UpdateState {
  state: UpdateStateName
  found: UpdateFound | null
  downloaded: number
  total: number
  percent: number
  error: string
}

export const new_update_state = (): UpdateState => ({ state: 'idle', found: null, downloaded: 0, total: 0, percent: 0, error: '' })

let allowed: Promise<boolean> | null = null

/** Asked once per page load; only an answer of exactly true offers in-app updates. */
export function updates_allowed(): Promise<boolean> {
  allowed ??= invoke_command('aktualizacie_z_aplikacie', {}).then((a) => a === true, () => false)
  return allowed
}
export function forget_updates_allowed(): void {
  allowed = null
}

/** One event of a download: Started, Progress or Finished. */
export function apply_download_event(s: UpdateState, ev: unknown): void {
  const e = ev as { event?: string; data?: { contentLength?: number | null; chunkLength?: number } }
  if (e.event === 'Started') {
    s.total = e.data?.contentLength ?? 0
    s.downloaded = 0
    s.percent = 0
  } else if (e.event === 'Progress') {
    s.downloaded += e.data?.chunkLength ?? 0
    s.percent = s.total > 0 ? Math.round((s.downloaded / s.total) * 100) : 0
  } else if (e.event === 'Finished') {
    s.percent = 100
  }
}

export async function check_update(s: UpdateState): Promise<void> {
  s.state = 'checking'
  s.error = ''
  try {
    const found = (await get_bridge().invoke('plugin:updater|check', { timeout: 15000 })) as UpdateFound | null
    s.found = found
    s.state = found ? 'available' : 'none'
  } catch (e) {
    s.state = 'error'
    s.error = error_text(e)
  }
}

export async function download_update(s: UpdateState): Promise<void> {
  if (!s.found) return
  s.state = 'downloading'
  s.downloaded = 0
  s.total = 0
  s.percent = 0
  const off = listen('tarvion://updater', (ev) => apply_download_event(s, ev))
  try {
    await get_bridge().invoke('plugin:updater|download_and_install', { rid: s.found.rid })
    s.state = 'ready'
  } catch (e) {
    s.state = 'error'
    s.error = error_text(e)
  } finally {
    off()
  }
}

export const restart_program = (): Promise<unknown> => get_bridge().invoke('plugin:process|restart', {})

/** Mebibytes with one decimal, as the progress line shows them. */
export const mb = (bytes: number): string => (bytes / 1048576).toFixed(1) + ' MB'

export function update_status_line(s: UpdateState): string {
  switch (s.state) {
    case 'checking':
      return 'Hľadám novú verziu…'
    case 'none':
      return 'Máš najnovšiu verziu.'
    case 'downloading':
      return `Sťahujem ${s.percent} %` + (s.total > 0 ? ` · ${mb(s.downloaded)} z ${mb(s.total)}` : '')
    case 'ready':
      return 'Nainštalované. Reštartuj Tarvion, aby sa spustila nová verzia.'
    case 'error':
      return s.error
    case 'available':
      return ''
    default:
      return 'Kontrola prebieha pri štarte a raz za deň.'
  }
}

export const FIRST_CHECK_MS = 4000
export const DAILY_MS = 24 * 60 * 60 * 1000

/**
 * The main window's update check: 4 s after the first load, then once a day while the page
 * lives (the update section promises "raz za deň"). Nothing runs unless in-app updates are
 * offered. A failed check leaves the state as it was. Returns the stop function.
 */
export function schedule_update_checks(found: (version: string) => void, none: () => void): () => void {
  let stopped = false
  let running = false
  const once = async () => {
    if (stopped || running || !(await updates_allowed())) return
    running = true
    try {
      const u = (await get_bridge().invoke('plugin:updater|check', { timeout: 15000 })) as UpdateFound | null
      if (stopped) return
      if (u) found(u.version)
      else none()
    } catch {
      // the next day's check tries again
    } finally {
      running = false
    }
  }
  let daily: ReturnType<typeof setInterval> | undefined
  const first = setTimeout(() => {
    void once()
    daily = setInterval(() => void once(), DAILY_MS)
  }, FIRST_CHECK_MS)
  return () => {
    stopped = true
    clearTimeout(first)
    if (daily !== undefined) clearInterval(daily)
  }
}
