// What the main window's background timers run: the fresh-reload check at start, the settings
// sync, the companion contacts and signatures, the inbox check with its desktop notifications
// and the badge total. Each run swallows its errors: a timer has nobody to tell.
import type { Api } from './api'
import type { InboxEnds, PlaceChanges } from './inbox_sync'
import type { Asking } from './local_flags'
import { FRONT_VERSION } from './build_info'
import { NewMailMemory, new_mail_notes, type DesktopNote } from './new_mail'
import { parse_mailto, type MailtoRecord } from './links'
import type { FolderInfo, MessageSummary, Profile } from './types'

export const RELOAD_KEY = 'reload-fresh'
export const SYNC_PULLED = 'stiahnuté zo servera'

type KeyStore = Pick<Storage, 'getItem' | 'setItem'>

/**
 * A back end at another version than these front-end files reloads the page past the cache,
 * once per version and page: the key in the session storage stops the reloaded page. Without
 * a session storage nothing reloads, since nothing could stop the loop. The version asked is
 * handed to `told`, the window's one question for it. Answers whether it reloaded.
 */
export async function fresh_reload_check(
  api: Pick<Api, 'appVersion' | 'reloadFresh'>,
  session: KeyStore | null,
  told: (version: string) => void = () => {},
  built = FRONT_VERSION,
): Promise<boolean> {
  try {
    const v = await api.appVersion()
    if (typeof v !== 'string' || !v) return false
    told(v)
    if (!session || v === built || session.getItem(RELOAD_KEY) === v) return false
    session.setItem(RELOAD_KEY, v)
    await api.reloadFresh()
    return true
  } catch {
    return false
  }
}

/** The settings sync: only when it is set up; a profile from another device reloads the window. */
export async function settings_sync(
  api: Pick<Api, 'syncStatus' | 'syncNow'>,
  silent: boolean,
  reload: () => Promise<void>,
  toast: (text: string) => void,
): Promise<void> {
  try {
    const status = await api.syncStatus()
    if (!status?.email) return
    if ((await api.syncNow()) !== SYNC_PULLED) return
    await reload()
    if (!silent) toast('Profil aktualizovaný z iného zariadenia')
  } catch {
    // the next period tries again
  }
}

const fromKabrix = (p: Profile) =>
  Array.isArray(p.signatures) && (p.signatures as { source?: unknown }[]).some((s) => typeof s?.source === 'string' && s.source.startsWith('kabrix:'))

/** The companion platform's contacts, and its signatures when the profile holds some of them. */
export async function companion_refresh(
  api: Pick<Api, 'kabrixImportKontakty' | 'kabrixImportPodpisy'>,
  profile: () => Profile | null,
  setProfile: (p: Profile) => void,
): Promise<void> {
  if (!profile()?.kabrix?.url) return
  try {
    await api.kabrixImportKontakty()
    const p = profile()
    if (p && fromKabrix(p)) setProfile(await api.kabrixImportPodpisy())
  } catch {
    // the next period tries again
  }
}

/** How many of the newest inbox rows one check asks for. */
export const INBOX_CHECK_ROWS = 60

export interface InboxCheckDeps {
  api: Pick<Api, 'syncAllInboxes'>
  hasAccounts: () => boolean
  /** The window's own sync runs: the check stands aside. */
  syncing: () => boolean
  /**
   * The answered inbox rows (`asked` were asked for, at `at`), for the folder counts and the "all
   * inboxes" list; and, when the check was asked beside the band of the INBOX shown (`ends`),
   * where that inbox's changes lie (`told`).
   */
  got: (rows: MessageSummary[], asked: number, at: number, told?: PlaceChanges, ends?: InboxEnds) => void
  /** The band the window holds of the INBOX it shows, if any: the check tells its place beside it. */
  ends?: () => InboxEnds | undefined
  /** The list's count of answers on their way (mailbox_rows.ts): the check's answer is one. */
  asking: Asking
  notify: (notes: DesktopNote[]) => Promise<unknown>
}

/**
 * The inbox check: new unseen mail raises desktop notifications, the first successful pass
 * only learns what is there; two passes never run at once.
 */
export function make_inbox_check(d: InboxCheckDeps): () => Promise<void> {
  const memory = new NewMailMemory()
  let running = false
  return async () => {
    if (!d.hasAccounts() || d.syncing() || running) return
    running = true
    try {
      // The accounts that failed are said by the window's own sync, not by this quiet pass.
      const ends = d.ends?.()
      const { got, at } = await d.asking(d.api.syncAllInboxes(INBOX_CHECK_ROWS, ends))
      const fresh = memory.take(got.rows)
      d.got(got.rows, INBOX_CHECK_ROWS, at, got.place, ends)
      if (fresh.length > 0) await d.notify(new_mail_notes(fresh))
    } catch {
      // a failing pass changes nothing, and leaves the next successful first pass silent
    } finally {
      running = false
    }
  }
}

/** The window badge: unread mail in the INBOX folders of all accounts. */
export function inbox_unread_total(folders: Record<string, FolderInfo[] | undefined>): number {
  let n = 0
  for (const list of Object.values(folders)) for (const f of list ?? []) if (f.role === 'INBOX') n += f.unread || 0
  return n
}

/** The mail links the shell holds for the window (from the command line or a second start). */
export async function take_waiting_mailto(api: Pick<Api, 'mailtoCakajuce'>, open: (m: MailtoRecord) => void): Promise<void> {
  let links: string[]
  try {
    links = await api.mailtoCakajuce()
  } catch {
    return
  }
  for (const l of Array.isArray(links) ? links : []) open(parse_mailto(l))
}
