// The open view's trips to its server: syncing it, and "Načítať staršie správy". The two share
// one spinner and wait for each other: a press or a sync asked for while the other one runs is
// made once it has answered. Each answer lands only while the view that asked still owns the list.

import { ref, type ShallowRef } from 'vue'
import { api } from '../lib/api'
import { failures_text, type AccountFailure, type PlaceChanges } from '../lib/inbox_sync'
import { decide, decide_kind } from '../lib/error_kinds'
import { error_text } from '../lib/invoke'
import { ALL, CAL, CON, GROUP, MPOSTA, NOTIF, OUTBOX, SNOOZE, STAR, type View } from '../lib/mail_list'
import type { Account, BandEnds, MessageSummary } from '../lib/types'
import type { MailboxAccounts } from './mailbox_accounts'
import type { ListRows } from './mailbox_rows'

/** Views that are not message lists: they load their own content. */
export const OWN_VIEWS = [CAL, CON, MPOSTA, NOTIF, OUTBOX]
export const FIRST_PAGE = 100
/** One press of "Načítať staršie správy" brings this many rows. */
const OLDER_STEP = 200

export interface SyncHost {
  toast: (text: string, kind?: 'error') => void
  /** Refreshing a view that is not a message list (calendar, contacts…) reloads its own content. */
  refreshOwn?: (folder: string) => void
  /** The server refused the account's login: its password is asked for (default: a toast). */
  loginRefused?: (a: Account, text: string) => void
}

export interface SyncParts {
  view: ShallowRef<View | null>
  list: ListRows
  accounts: MailboxAccounts
  /** What the view showed is gone from its server (the folder, the account): read again. */
  gone: (e: unknown) => void
  /** The open folder's list as a band, whose sync asks and lands by its rules (mailbox_band.ts). */
  band?: SyncedBand
}

export interface SyncedBand {
  engaged: { readonly value: boolean }
  syncLimit: () => number
  /** The band's first and last rows, which the sync is to tell its changes beside, if any. */
  place: () => BandEnds | undefined
  /** The list holds thread rows: the sync's rows are to come with their threads' facts. */
  threads: () => boolean
  synced: (seq: number, got: MessageSummary[], at: number, place?: PlaceChanges) => Promise<void> | void
}

export function useViewSync({ view, list, accounts, gone, band }: SyncParts, host: SyncHost) {
  /** How many rows the view's page holds: it grows with each press for older mail. */
  const pageSize = ref(FIRST_PAGE)
  const syncing = ref(false)
  /** Why the open view's folder could not be read from its server, or empty. */
  const loadError = ref('')

  // A view opened while another view's sync runs gets its own sync when that one ends.
  let syncingSeq = -1
  let syncAgain = false
  // A press while the folder's sync is on its way (the cached rows show before it answers)
  // is made once that sync has answered; a second press while an earlier one is on its way
  // adds nothing: the page grows once.
  // A sync asked for while older mail is being loaded (the view's opening one, when the press
  // came before it began, or another view's) is made once that load has answered.
  let olderPending = false
  let olderRunning = false
  let syncAfterOlder = false

  /** Shows an account's failed inbox sync where its kind belongs; false leaves it to the toast. */
  function told_in_place(f: AccountFailure): boolean {
    const a = accounts.accountOf(f.account_id)
    const d = decide_kind(f.kind ?? '')
    if (!a) return false
    if (d === 'retry') accounts.markOffline(a, true)
    else if (d === 'login' && host.loginRefused) host.loginRefused(a, f.chyba)
    else return false
    return true
  }

  async function refresh(): Promise<void> {
    const v = view.value
    if (syncing.value && v && !list.owns(syncingSeq)) syncAgain = true
    if (syncing.value && olderRunning) syncAfterOlder = true
    if (syncing.value || !v || v.folder === STAR || v.folder === SNOOZE) return
    if (OWN_VIEWS.includes(v.folder)) return host.refreshOwn?.(v.folder)
    syncing.value = true
    const seq = list.current()
    syncingSeq = seq
    syncAgain = false
    try {
      if (v.folder === ALL || v.folder === GROUP) {
        const { got, at } = await list.asking(api.syncAllInboxes(pageSize.value))
        if (list.owns(seq)) list.setOwn(got.rows, at)
        accounts.loadAllFolders()
        // A dead account is said, not passed off as an empty inbox: one out of reach by the
        // offline notice with its retry, one that refused the login by its password, the rest
        // by a toast.
        const told = got.zlyhania.filter((f) => !told_in_place(f))
        const failed = failures_text(told)
        if (failed) host.toast(failed, 'error')
        if (list.owns(seq)) loadError.value = got.rows.length === 0 ? failures_text(got.zlyhania) : ''
      } else {
        const banded = !!band?.engaged.value
        const place = band && banded ? band.place() : undefined
        const { got, at } = await list.asking<MessageSummary[] | { rows: MessageSummary[]; place: PlaceChanges }>(
          api.syncFolder(v.account, v.folder, band && banded ? band.syncLimit() : pageSize.value, place, !!band?.threads()),
        )
        const rows = Array.isArray(got) ? got : got.rows
        if (list.owns(seq)) await (band ? band.synced(seq, rows, at, Array.isArray(got) ? undefined : got.place) : list.setOwn(rows, at))
        accounts.loadFoldersOf(v.account)
        if (list.owns(seq)) loadError.value = ''
      }
    } catch (e) {
      if (list.owns(seq)) loadError.value = error_text(e)
      const a = accounts.accountOf(v.account)
      const d = decide(e)
      if (a && host.loginRefused && d === 'login') host.loginRefused(a, error_text(e))
      // A server that may answer in a while has the one notice with its retry, as its folders do.
      else if (a && d === 'retry') accounts.markOffline(a, true)
      else if (d === 'gone') gone(e)
      else host.toast(`Synchronizácia: ${error_text(e)}`, 'error')
    } finally {
      syncing.value = false
    }
    if (olderPending) {
      olderPending = false
      if (list.owns(seq)) await loadOlder()
    }
    if (syncAgain && !list.owns(seq)) await refresh()
  }

  /**
   * "Načítať staršie správy": 200 more rows. A folder's next page, the rows below the list's
   * last one, comes from the back end, which answers from its cache while that holds them and
   * past it fetches one batch of the next older mail; the list appends it, so a press costs a
   * page wherever the list ends, and the folder's window is not synced again. All inboxes read
   * their cache first and sync only past it.
   */
  async function loadOlder(): Promise<void> {
    const v = view.value
    const oneFolder = !!v && v.folder !== ALL && v.folder !== GROUP && v.folder !== STAR && v.folder !== SNOOZE && !OWN_VIEWS.includes(v.folder)
    if (oneFolder && syncing.value) {
      if (!olderRunning) olderPending = true
      return
    }
    pageSize.value += OLDER_STEP
    const page = pageSize.value
    const seq = list.current()
    if (v && oneFolder) {
      syncing.value = true
      olderRunning = true
      // Found messages on the list are no page of the folder to go on from.
      const after = list.showingFound() ? undefined : list.end()
      try {
        const { got, at } = await list.asking(after ? api.loadOlder(v.account, v.folder, OLDER_STEP, after) : api.loadOlder(v.account, v.folder, page))
        if (list.owns(seq) && after) list.appendOwn(got, at, after)
        else if (list.owns(seq)) list.setOwn(got, at)
      } catch (e) {
        host.toast(`Synchronizácia: ${error_text(e)}`, 'error')
      } finally {
        syncing.value = false
        olderRunning = false
      }
      if (syncAfterOlder) {
        syncAfterOlder = false
        await refresh()
      }
      return
    }
    if (v?.folder === ALL) {
      // The cache's next page below the list's last row; over found messages, the grown page.
      const after = list.showingFound() ? undefined : list.end()
      const limit = after ? OLDER_STEP : page
      try {
        const { got, at } = await list.asking(api.cachedAll(limit, false, after))
        if (got.length >= limit) {
          if (list.owns(seq) && after) list.appendOwn(got, at, after)
          else if (list.owns(seq)) list.setOwn(got, at)
          return
        }
      } catch {
        // The sync below answers, and says what failed.
      }
    }
    if (list.owns(seq)) await refresh()
  }

  /**
   * The list was scrolled to its last row: its next page, as "Načítať staršie správy" asks for
   * it, when the last page came full and no trip to the server is on its way (the end is told
   * again once that answers). Found messages are no page to go on from.
   */
  function scrolledToEnd(): Promise<void> {
    if (syncing.value || list.showingFound() || list.rows.value.length < pageSize.value) return Promise.resolve()
    return loadOlder()
  }

  /** A refresh that something outside the user asked for: shown results stay. */
  function refreshUnlessFound(): Promise<void> {
    return list.showingFound() ? Promise.resolve() : refresh()
  }

  return { pageSize, syncing, loadError, refresh, loadOlder, scrolledToEnd, refreshUnlessFound }
}
