// The main window's background timers, all counted from mount: the fresh-reload check at once,
// the settings sync every 5 minutes, the companion contacts and signatures every 30, the inbox
// check 8 s after mount and every 3 minutes, the attachment-name fill once after 20 s, the
// companion notifications after 2 s, every minute and on window focus; and the window badge.
// The first load of the window adds a silent settings sync, a companion refresh and the
// waiting mail links.
import { onBeforeUnmount, onMounted, reactive, watch } from 'vue'
import { api, type Api } from '../lib/api'
import { companion_refresh, fresh_reload_check, inbox_unread_total, make_inbox_check, settings_sync, take_waiting_mailto, type InboxCheckDeps } from '../lib/background'
import { listen } from '../lib/bridge'
import type { MailtoRecord } from '../lib/links'
import { invoke_command } from '../lib/invoke'
import { make_notif_loader, new_notif_view, type NotifTrigger, type NotifView } from '../lib/kabrix_notif'
import { show_desktop_notes, type DesktopNote } from '../lib/new_mail'
import { session_storage } from '../lib/storage'
import type { FolderInfo, Profile } from '../lib/types'

export const SETTINGS_SYNC_MS = 300000
export const COMPANION_MS = 1800000
export const INBOX_FIRST_MS = 8000
export const INBOX_MS = 180000
export const ATTACHMENT_NAMES_MS = 20000
export const NOTIF_FIRST_MS = 2000
export const NOTIF_MS = 60000

export type BackgroundApi = Pick<
  Api,
  'appVersion' | 'reloadFresh' | 'syncStatus' | 'syncNow' | 'kabrixImportKontakty' | 'kabrixImportPodpisy' | 'doplnitNazvyPriloh' | 'syncAllInboxes' | 'kabrixNotifikacie' | 'mailtoCakajuce'
>

export interface BackgroundDeps extends Omit<InboxCheckDeps, 'api' | 'notify'> {
  api: BackgroundApi
  session: Pick<Storage, 'getItem' | 'setItem'> | null
  target: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>
  profile: () => Profile | null
  setProfile: (p: Profile) => void
  /** Reloads accounts, profile and folders (a profile came from another device). */
  reload: () => Promise<void>
  toast: (text: string) => void
  /** Shows desktop notes; answers whether notifications are permitted. */
  notify: (notes: DesktopNote[]) => Promise<boolean>
  notifView: NotifView
  /** Opens the composer for a mail link. */
  mailto: (m: MailtoRecord) => void
  /** The program's version, once the fresh-reload check has asked it. */
  version?: (v: string) => void
  listen: (event: string, handler: () => void) => () => void
}

export interface Background {
  /** The window's first load is done. */
  firstLoadDone: () => void
  loadNotifications: (trigger: NotifTrigger) => Promise<void>
  stop: () => void
}

/** Starts every timer now; stop() ends them and the focus listener. */
export function start_background(d: BackgroundDeps): Background {
  const inboxCheck = make_inbox_check(d)
  const loadNotifications = make_notif_loader({ api: d.api, profile: d.profile, view: d.notifView, notify: d.notify, toast: d.toast })
  const sync = (silent: boolean) => settings_sync(d.api, silent, d.reload, d.toast)
  const companion = () => companion_refresh(d.api, d.profile, d.setProfile)
  const onFocus = () => void loadNotifications('focus')
  // Mail links wait until the window has its profile; the first load takes them itself.
  let loaded = false
  const mailto = () => void take_waiting_mailto(d.api, d.mailto)
  const unlisten = d.listen('tarvion://mailto', () => loaded && mailto())

  void fresh_reload_check(d.api, d.session, d.version)
  const intervals = [
    setInterval(() => void sync(false), SETTINGS_SYNC_MS),
    setInterval(() => void companion(), COMPANION_MS),
    setInterval(() => void inboxCheck(), INBOX_MS),
    setInterval(() => void loadNotifications('timer'), NOTIF_MS),
  ]
  const once = [
    setTimeout(() => void inboxCheck(), INBOX_FIRST_MS),
    setTimeout(() => void d.api.doplnitNazvyPriloh(60).catch(() => {}), ATTACHMENT_NAMES_MS),
    setTimeout(() => void loadNotifications('timer'), NOTIF_FIRST_MS),
  ]
  d.target.addEventListener('focus', onFocus)

  return {
    firstLoadDone: () => {
      loaded = true
      mailto()
      void sync(true)
      void companion()
    },
    loadNotifications,
    stop: () => {
      for (const t of intervals) clearInterval(t)
      for (const t of once) clearTimeout(t)
      d.target.removeEventListener('focus', onFocus)
      unlisten()
    },
  }
}

/** The window badge; 0 clears it. A shell without a badge is no error worth showing. */
export function set_badge(count: number): Promise<void> {
  return invoke_command('plugin:window|set_badge_count', { count: count > 0 ? count : null }).then(
    () => {},
    () => {},
  )
}

export type BackgroundOptions = Omit<BackgroundDeps, 'api' | 'session' | 'target' | 'notify' | 'notifView' | 'listen'> & {
  folders: Record<string, FolderInfo[]>
}

/** The timers of the main window, started when it mounts and stopped when it goes. */
export function useBackgroundTimers(o: BackgroundOptions) {
  const notifView = reactive<NotifView>(new_notif_view())
  let running: Background | null = null
  onMounted(() => {
    running = start_background({ ...o, api, session: session_storage(), target: window, notify: show_desktop_notes, notifView, listen })
  })
  onBeforeUnmount(() => {
    running?.stop()
    running = null
  })
  watch(() => inbox_unread_total(o.folders), (n) => void set_badge(n))
  return {
    notifView,
    firstLoadDone: () => running?.firstLoadDone(),
    loadNotifications: (trigger: NotifTrigger) => running?.loadNotifications(trigger) ?? Promise.resolve(),
  }
}
