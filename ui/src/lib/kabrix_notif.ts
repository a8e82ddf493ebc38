// The companion platform's notifications: one loader shared by the timers, the window focus and
// the notifications view, so that two loads never run at once and a focus right after a load
// does not ask again. It must stay the only caller of `kabrix_notifikacie`: the back end marks
// an entry `nova` once, on the first call that sees it, so a second loader would take the new
// flags away from the desktop notes. The command answers the entries as a plain array.
import type { Api } from './api'
import { sk_count } from './format'
import { error_text } from './invoke'
import { desktop_note, type DesktopNote } from './new_mail'
import type { KabrixNotifikacia } from './api_types'
import type { Profile } from './types'

/** What the notifications view shows of the last load. */
export interface NotifView {
  items: KabrixNotifikacia[]
  loading: boolean
  error: string
  checkedAt: Date | null
}

export const new_notif_view = (): NotifView => ({ items: [], loading: false, error: '', checkedAt: null })

export const NOTIF_LIMIT = 50
export const FOCUS_THROTTLE_MS = 15000
export const NOT_PAIRED = 'Kabrix nie je nastavené (Nastavenia → Kabrix).'

export type NotifTrigger = 'timer' | 'focus' | 'view'

/** "Kabrix: 4 nové upozornenia". */
const new_notes_title = (n: number): string => `Kabrix: ${sk_count(n, 'nové upozornenie', 'nové upozornenia', 'nových upozornení')}`

/** One desktop notification per new entry up to three, one summary beyond. */
export function kabrix_notes(fresh: KabrixNotifikacia[]): DesktopNote[] {
  if (fresh.length <= 3) return fresh.map((n) => desktop_note(n.nazov, n.text || 'Kabrix'))
  return [desktop_note(new_notes_title(fresh.length), fresh.slice(0, 3).map((n) => n.nazov).join(' · '))]
}

export interface NotifLoaderDeps {
  api: Pick<Api, 'kabrixNotifikacie'>
  profile: () => Profile | null
  view: NotifView
  /** Shows the notes; answers whether notifications are permitted. */
  notify: (notes: DesktopNote[]) => Promise<boolean>
  toast: (text: string) => void
  now?: () => number
}

export function make_notif_loader(d: NotifLoaderDeps): (trigger: NotifTrigger) => Promise<void> {
  const now = d.now ?? Date.now
  let lastStart = Number.NEGATIVE_INFINITY
  let running: Promise<void> | null = null

  async function run(startedAt: number) {
    d.view.loading = true
    try {
      const answer = await d.api.kabrixNotifikacie()
      const list = Array.isArray(answer) ? answer : []
      d.view.items = list.slice(0, NOTIF_LIMIT)
      d.view.error = ''
      d.view.checkedAt = new Date(startedAt)
      const fresh = list.filter((n) => n.nova === true)
      if (fresh.length === 0) return
      if (await d.notify(kabrix_notes(fresh))) d.toast(fresh.length === 1 ? fresh[0].nazov : new_notes_title(fresh.length))
    } catch (e) {
      d.view.error = error_text(e)
    } finally {
      d.view.loading = false
    }
  }

  return (trigger) => {
    if (!d.profile()?.kabrix?.url) {
      d.view.error = NOT_PAIRED
      return Promise.resolve()
    }
    // A load in flight serves every caller that comes meanwhile.
    if (running) return running
    const t = now()
    if (trigger === 'focus' && t - lastStart < FOCUS_THROTTLE_MS) return Promise.resolve()
    lastStart = t
    running = run(t).finally(() => (running = null))
    return running
  }
}
