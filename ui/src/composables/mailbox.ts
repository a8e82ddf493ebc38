// The main window's mailbox: the open view and how it opens, put together from its parts: the
// accounts and their folders (mailbox_accounts.ts), the rows the list holds (mailbox_rows.ts)
// and, for a folder, the band of its rows they are (mailbox_band.ts), the list as shown
// (mailbox_shown.ts), its sync and older pages (mailbox_sync.ts), and the open message and the
// selection (mailbox_selection.ts). The window hands in how to report a failure,
// where the sort order is kept, and what else opens with a view (the outbox, the calendar,
// closing menus).

import { shallowRef } from 'vue'
import { api } from '../lib/api'
import { error_text_id } from '../lib/bridge'
import { gone_text } from '../lib/error_kinds'
import { read_inbox_pass } from '../lib/inbox_pass'
import type { InboxEnds, PlaceChanges } from '../lib/inbox_sync'
import { ALL, CAL, CON, GROUP, MPOSTA, NOTIF, OUTBOX, SNOOZE, STAR, message_key, threads_on, with_inbox_check, type ListInputs, type View } from '../lib/mail_list'
import type { Answer } from '../lib/local_flags'
import type { ListRow, MessageSummary } from '../lib/types'
import { useListBand } from './mailbox_band'
import { useMailboxAccounts, type AccountsAsked } from './mailbox_accounts'
import { useListRows } from './mailbox_rows'
import { useMailboxSelection } from './mailbox_selection'
import { useShownList } from './mailbox_shown'
import { FIRST_PAGE, useViewSync, type SyncHost } from './mailbox_sync'

export { no_hits_text } from './mailbox_shown'

export interface MailboxHost extends SyncHost {
  /** Where the sort order survives a restart (the window's local storage, or none). */
  storage: Storage | null
  /** Runs when a view starts opening, before its rows arrive. */
  opening?: (v: View) => void
  /** Awaited before a view's rows are asked for: a move still waiting for its undo goes now. */
  settle?: () => Promise<void>
  /**
   * How many rows fill the list's screen. A view then asks first for that many, so its first
   * picture waits for no more, and for the rest of its page once that picture is painted.
   * Without it a view asks for its whole page at once.
   */
  screenRows?: () => number
  /** Runs a function once the list's new rows are painted (default: a timer). */
  afterPaint?: (fn: () => void) => void
}

const FIRST_VIEW: View = { account: '*', folder: ALL }
/** The row of an account that is no longer there: the accounts themselves are read again. */
const ACCOUNT_GONE = 'ucet_neexistuje'
/** The starred view holds this many rows of every folder. */
const STARRED = 300

/** What the start asks for at once: the accounts, the settings, and the rows of all inboxes
 *  (the first view), which need no account list to be asked for. */
interface Asked {
  first: AccountsAsked
  rows: Promise<Answer<MessageSummary[]>> | null
}

/**
 * The view's cached rows, `limit` of them; none for a view that is no message list. A folder's
 * come from `folder` (its band's newest page).
 */
async function cached_page(v: View, limit: number, folder: (v: View, limit: number) => Promise<MessageSummary[]>): Promise<MessageSummary[]> {
  try {
    switch (v.folder) {
      case STAR:
        return await api.cachedAll(Math.min(limit, STARRED), true)
      case CAL:
      case CON:
      case MPOSTA:
      case OUTBOX:
      case SNOOZE:
      case NOTIF:
        return []
      case ALL:
      case GROUP:
        return await api.cachedAll(limit, false)
      default:
        return await folder(v, limit)
    }
  } catch {
    return []
  }
}

export function useMailbox(host: MailboxHost) {
  const view = shallowRef<View | null>(null)
  const acc = useMailboxAccounts(host, (e) => void accountGone(e))
  const { accounts, profile, folders } = acc
  const list = useListRows(() => view.value?.folder === STAR)
  const { rows } = list
  // The held rows are a band only as they are shown: a search, a time filter and another order
  // show them as before, and then none go. With threads the band holds each thread's newest row.
  const band = useListBand({
    view,
    list,
    plain: () => !list.showingFound() && !shown.search.value && shown.timeFilter.value === 'all' && shown.sortBy.value === 'date_desc',
    mayLetGo: () => picked.selection.value.size === 0,
    threads: () => threads_on({ profile: profile.value, view: view.value } as ListInputs),
  })
  const sync = useViewSync({ view, list, accounts: acc, gone: (e) => void lost(e, undefined, true), band }, host)
  const { pageSize, refresh } = sync
  const shown = useShownList({ ...sync, rows, view, accounts, profile, folders, storage: host.storage, band })
  const picked = useMailboxSelection({ rows, shown: shown.shown, folders, band, flagged: list.flagged })
  const { openKey, selection, anchor } = picked

  /** How many rows a view's first answer holds: a screenful, or the whole page. */
  function firstBatch(): number {
    const screen = host.screenRows?.() ?? pageSize.value
    return Math.max(1, Math.min(pageSize.value, screen))
  }
  /** How many cached rows a whole page of the view holds. */
  const pageLimit = (v: View) => (v.folder === STAR ? STARRED : pageSize.value)

  /** Asks for what load() applies; the window may start it before it is mounted. */
  function ask(): Asked {
    const first = acc.ask()
    // Only the first view of a start is opened by start(); with a view open, nothing to ask.
    const rows = view.value ? null : list.asking(api.cachedAll(firstBatch(), false).catch(() => [] as MessageSummary[]))
    return { first, rows }
  }

  let firstRows: Promise<Answer<MessageSummary[]>> | null = null
  /** Loads the accounts and the settings, or applies an ask() already under way. */
  async function load(asked?: Asked) {
    const a = asked ?? ask()
    firstRows = a.rows
    await acc.apply(a.first)
  }

  /** After load(): every account's folders, and the first view when none is open. */
  function start() {
    acc.loadAllFolders()
    const pre = firstRows
    firstRows = null
    if (!view.value && accounts.value.length > 0) void openView(FIRST_VIEW, pre ?? undefined)
  }

  function clearAll() {
    view.value = null
    rows.value = []
    openKey.value = null
    selection.value = new Set()
    acc.clearFolders()
  }

  /** `pre`: the view's first rows, already asked for. */
  async function openView(v: View, pre?: Promise<Answer<MessageSummary[]>>) {
    pageSize.value = FIRST_PAGE
    view.value = v
    openKey.value = null
    selection.value = new Set()
    anchor.value = null
    const seq = list.renew()
    sync.loadError.value = ''
    host.opening?.(v)
    if (!pre) await host.settle?.()
    const first = firstBatch()
    const { got, at } = await (pre ?? list.asking(cached_page(v, first, band.newest)))
    if (!list.owns(seq)) return
    rows.value = list.present(got ?? [], at)
    void band.opened(v, seq)
    if ((got?.length ?? 0) >= first && first < pageLimit(v)) await fillRest(v, seq, rows.value)
    if (!list.owns(seq)) return
    if (v.folder === ALL || v.folder === GROUP || !v.folder.startsWith('__')) await refresh()
  }

  /**
   * The rest of a view's page, asked for once its first screenful is painted. It replaces the
   * first rows only while they are still the list's: anything that changed the list meanwhile
   * (an action, a sync, another view) has the newer word.
   */
  async function fillRest(v: View, seq: number, first: MessageSummary[]) {
    // A page grows the rows in place: the same array, longer, is a list that changed too.
    const had = first.length
    const still = () => list.owns(seq) && rows.value === first && first.length === had
    await new Promise<void>((r) => (host.afterPaint ?? ((fn: () => void) => setTimeout(fn, 0)))(r))
    if (!still()) return
    const { got: all, at } = await list.asking(cached_page(v, pageLimit(v), band.newest))
    if (!still()) return
    rows.value = list.present(all, at)
    band.fromTop()
  }

  /** Older mail from the server past a band's cached rows: the band counts the cache again. */
  const serverOlder = () => (band.engaged.value ? sync.loadOlder().then(band.grown) : sync.loadOlder())
  /** Older rows: a band's next page while the cache holds rows below it, else from the server. */
  const loadOlder = () => (band.engaged.value && band.below.value > 0 ? band.pageBelow() : serverOlder())
  /**
   * The list's end reached (while older mail is left, MailPage): a band's next page, and past
   * the cache's rows the server's, as "Načítať staršie správy" brings them.
   */
  function scrolledToEnd(): Promise<void> {
    if (!band.engaged.value) return sync.scrolledToEnd()
    if (band.below.value > 0) return band.pageBelow()
    return sync.syncing.value || list.showingFound() ? Promise.resolve() : serverOlder()
  }

  /**
   * Home or End beyond a band: the folder's newest or oldest page, with the row reached opened
   * (as the keys open the row they reach in the rows held).
   */
  async function jump(to: 'newest' | 'oldest') {
    // With rows picked the band lets none go: the keys go to the row held, as in any list.
    if (band.mayJump()) await band.jump(to)
    const list = shown.shown.value
    const r = to === 'newest' ? list[0] : list[list.length - 1]
    if (r) picked.openMessage(r)
  }

  /**
   * j/k past the band's edge bring the page beyond it first; from an open message whose row
   * left the band (the screen went far from it), the page beside it in the folder.
   */
  async function step(delta: number) {
    const list = shown.shown.value
    const i = band.on.value ? list.findIndex((r) => message_key(r) === openKey.value) : -1
    const open = picked.openRow.value
    if (band.on.value && i < 0 && open && picked.position.value.i >= 0 && band.mayJump()) {
      const r = await band.beside(open, picked.position.value.i, delta)
      if (r) picked.openMessage(r)
      return
    }
    if (i >= 0 && i + delta >= list.length && band.below.value > 0) await band.pageBelow()
    if (i >= 0 && i + delta < 0 && band.above.value > 0) await band.pageAbove()
    picked.step(delta)
  }

  /**
   * Something the window showed is gone from the server (a message another program moved, a
   * folder it deleted, an account another window removed): the stale rows of `keys` leave,
   * what held it is read again, and the window says so once instead of leaving it shown.
   * `ofSync`: the open view's own sync met it, so the view is not synced again for it (a
   * folder its server still lists but cannot open would ask for ever).
   */
  async function lost(e: unknown, keys?: Set<string>, ofSync = false) {
    if (keys) picked.removeRows(keys, keys.size === 1)
    if (error_text_id(e) === ACCOUNT_GONE) return accountGone(e)
    host.toast(gone_text(e), 'error')
    const v = view.value
    if (!v) return
    const a = acc.accountOf(v.account)
    if (!a) {
      acc.loadAllFolders()
      return ofSync ? undefined : refresh()
    }
    await acc.loadFolders(a)
    // A folder its server no longer lists leaves the view for the account's inbox; otherwise
    // the folder is synced again, without the messages the server no longer has.
    if (acc.folders[a.id] && !acc.folders[a.id].some((f) => f.name === v.folder) && !v.folder.startsWith('__'))
      await openView({ account: a.id, folder: 'INBOX' })
    else if (view.value === v && !ofSync) await refresh()
  }

  let reading: Promise<void> | null = null
  /**
   * An account the window listed is gone: everything is read again from the accounts on, and
   * said once. Several roads meeting it at once (the folders of each account, a sync) share
   * the one reading.
   */
  function accountGone(e: unknown): Promise<void> {
    if (reading) return reading
    host.toast(gone_text(e), 'error')
    reading = (async () => {
      clearAll()
      await load()
      start()
    })().finally(() => (reading = null))
    return reading
  }

  /** A refused login met outside a sync (a message's body): the account's password is asked for. */
  function loginRefusedOf(accountId: string, text: string) {
    const a = acc.accountOf(accountId)
    if (a && host.loginRefused) host.loginRefused(a, text)
    else host.toast(text, 'error')
  }

  /** "Skúsiť znova" of the offline notice: the folders it names, and the open view when it is theirs. */
  async function retryOffline() {
    const v = view.value
    const theirs = !!v && acc.offline.value.includes(v.account)
    await acc.retryOffline()
    if (theirs && view.value === v) await refresh()
  }

  /** Search results (asked at `at`) take the list over, with no message open. */
  function showFound(found: MessageSummary[], at?: number) {
    list.showFound(found, at)
    openKey.value = null
  }

  /**
   * The band the inbox check is asked beside: one account's INBOX shown, held as a band away
   * from its top.
   */
  function inboxEnds(): InboxEnds | undefined {
    const v = view.value
    const ends = v && v.folder === 'INBOX' ? band.ends() : undefined
    return ends && v ? { ...ends, account: v.account } : undefined
  }

  /**
   * The background inbox check's answer (`asked` rows asked for, at `at`): every account's
   * folder counts again, and its rows as the newest of the list of all inboxes, unless
   * results are shown. Asked beside the band of the INBOX shown (`ends`), it told where that
   * inbox's changes lie (`told`), and the band follows them.
   */
  function inboxChecked(inbox: MessageSummary[], asked: number, at: number, told?: PlaceChanges, ends?: InboxEnds) {
    acc.loadAllFolders()
    if (view.value?.folder === ALL && !list.showingFound()) rows.value = list.present(with_inbox_check(rows.value, inbox, asked), at)
    const v = view.value
    if (told && ends && v?.account === ends.account && v.folder === 'INBOX') void band.checked(ends, told)
  }

  /**
   * The new-mail pass of an inbox sync ran after the sync answered: what it moved away leaves
   * the list, what it flagged shows so, and the account's folder counts are asked again.
   */
  function inboxPassed(p: unknown) {
    const pass = read_inbox_pass(p)
    if (!pass) return
    list.passed(pass)
    acc.loadFoldersOf(pass.account_id)
  }

  return {
    accounts, accountsKnown: acc.accountsKnown, profile, folders, missing: acc.missing, offline: acc.offline, offlineNotice: acc.offlineNotice,
    retryOffline, view, rows, pageSize, syncing: sync.syncing, loadError: sync.loadError,
    showFound, inboxEnds, inboxChecked, inboxPassed, refreshUnlessFound: sync.refreshUnlessFound,
    ...shown,
    ...picked,
    /** A snoozed message leaves the folder as the user's own action. */
    onSnoozed: (r: ListRow) => (band.took([r]), picked.onSnoozed(r)),
    /** The user's own action took these messages from their folder (the server took it). */
    took: band.took,
    step, jump, near: band.near, gapAbove: band.above, gapBelow: band.below, banded: band.on,
    loadFolders: acc.loadFolders, loadFoldersOf: acc.loadFoldersOf, ask, load, start, clearAll, openView, refresh, loadOlder, scrolledToEnd,
    holdOut: list.holdOut, accountOf: acc.accountOf, lost, loginRefusedOf, asking: list.asking, flagged: list.flagged,
  }
}

export type Mailbox = ReturnType<typeof useMailbox>
