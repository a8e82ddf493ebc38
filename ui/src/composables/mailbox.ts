// The main window's mailbox: the accounts and their folders, the open view and its rows, the
// list as shown (search, time filter, sort), with the open message and the selection from
// mailbox_selection.ts. Loading and syncing go through the api; the window hands in how to
// report a failure, where the sort order is kept, and what else opens with a view (the outbox,
// the calendar, closing menus).

import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { api } from '../lib/api'
import { PassGone, apply_inbox_pass, read_inbox_pass } from '../lib/inbox_pass'
import { failures_text } from '../lib/inbox_sync'
import { decide } from '../lib/error_kinds'
import { error_text } from '../lib/invoke'
import { set_aside_text } from '../lib/profile_notice'
import {
  ALL, CAL, CON, GROUP, MPOSTA, NOTIF, OUTBOX, SNOOZE, STAR,
  list_end, message_key, older_exist, shown_list, with_inbox_check,
  type SortKey, type TimeFilter, type View,
} from '../lib/mail_list'
import { SORT_PREF, read_pref, write_pref } from '../lib/prefs'
import type { Account, FolderInfo, ListRow, MessageSummary, Profile } from '../lib/types'
import { useMailboxSelection } from './mailbox_selection'

export interface MailboxHost {
  toast: (text: string, kind?: 'error') => void
  /** Where the sort order survives a restart (the window's local storage, or none). */
  storage: Storage | null
  /** Runs when a view starts opening, before its rows arrive. */
  opening?: (v: View) => void
  /** Awaited before a view's rows are asked for: a move still waiting for its undo goes now. */
  settle?: () => Promise<void>
  /** Refreshing a view that is not a message list (calendar, contacts…) reloads its own content. */
  refreshOwn?: (folder: string) => void
  /**
   * How many rows fill the list's screen. A view then asks first for that many, so its first
   * picture waits for no more, and for the rest of its page once that picture is painted.
   * Without it a view asks for its whole page at once.
   */
  screenRows?: () => number
  /** Runs a function once the list's new rows are painted (default: a timer). */
  afterPaint?: (fn: () => void) => void
  /** The server refused the account's login: its password is asked for (default: a toast). */
  loginRefused?: (a: Account, text: string) => void
}

/** Views that are not message lists: they load their own content. */
const OWN_VIEWS = [CAL, CON, MPOSTA, NOTIF, OUTBOX]
const FIRST_VIEW: View = { account: '*', folder: ALL }
const FIRST_PAGE = 100
/** One press of "Načítať staršie správy" brings this many rows. */
const OLDER_STEP = 200
/** The starred view holds this many rows of every folder. */
const STARRED = 300

/** What the start asks for at once: the accounts, the settings, and the rows of all inboxes
 *  (the first view), which need no account list to be asked for. */
interface Asked {
  first: Promise<[PromiseSettledResult<Account[]>, PromiseSettledResult<Profile>]>
  rows: Promise<MessageSummary[]> | null
}

/** The list's text when the search box hides every row: what was searched, and where. */
export function no_hits_text(q: string): string {
  return `Nič sa nenašlo pre „${q}“. Pole hľadá v odosielateľoch a predmetoch stiahnutých správ, nie v ich texte; celý archív aj s textom správ prehľadá Hľadať v archíve.`
}

export function useMailbox(host: MailboxHost) {
  const accounts = shallowRef<Account[]>([])
  const profile = shallowRef<Profile | null>(null)
  const folders = reactive<Record<string, FolderInfo[]>>({})
  const missing = shallowRef<string[]>([])
  /** The accounts whose server could not be reached for their folders: the list shows the last ones. */
  const offline = shallowRef<string[]>([])
  const view = shallowRef<View | null>(null)
  const rows = shallowRef<MessageSummary[]>([])
  const pageSize = ref(FIRST_PAGE)
  const syncing = ref(false)
  /** Why the open view's folder could not be read from its server, or empty. */
  const loadError = ref('')
  const search = ref('')
  const sortBy = ref<SortKey>(read_pref(host.storage, SORT_PREF))
  const timeFilter = ref<TimeFilter>('all')
  const timeFrom = ref('')
  const timeTo = ref('')

  watch(sortBy, (v) => write_pref(host.storage, SORT_PREF, v))

  // ---- derived ---------------------------------------------------------------------------
  const shown = computed<ListRow[]>(() =>
    shown_list({
      rows: rows.value,
      view: view.value,
      search: search.value,
      accounts: accounts.value,
      profile: profile.value,
      time: timeFilter.value,
      from: timeFrom.value,
      to: timeTo.value,
      sort: sortBy.value,
    }),
  )
  const viewKey = computed(() => (view.value ? `${view.value.account}|${view.value.folder}` : ''))
  const picked = useMailboxSelection({ rows, shown, folders })
  const { openKey, selection, anchor } = picked
  const currentFolder = computed(() => {
    const v = view.value
    return v ? (folders[v.account] ?? []).find((f) => f.name === v.folder) : undefined
  })
  const inBin = computed(() => currentFolder.value?.role === 'Trash' || currentFolder.value?.role === 'Junk')
  const showMore = computed(() => !search.value && older_exist(view.value, rows.value.length, pageSize.value, folders))
  const emptyText = computed(() => {
    if (accounts.value.length === 0) return ''
    if (!view.value) return 'Vyber priečinok.'
    const q = search.value.trim()
    // Rows the search box hides: the search found nothing, whatever else is going on.
    if (q && rows.value.length > 0) return no_hits_text(q)
    if (syncing.value) return 'Sťahujem správy…'
    if (loadError.value) return `Priečinok sa nepodarilo načítať zo servera: ${loadError.value}`
    if (q) return no_hits_text(q)
    if (view.value.folder === STAR) return 'Žiadna správa s hviezdičkou.'
    return 'Priečinok je prázdny.'
  })

  /** The one notice of the accounts whose folders are not fresh from their server, or empty. */
  const offlineNotice = computed(() => {
    const emails = accounts.value.filter((a) => offline.value.includes(a.id)).map((a) => a.email)
    if (emails.length === 0) return ''
    return `Server nie je dostupný (${emails.join(', ')}) — priečinky sú také, aké boli naposledy. Skús to znova, keď bude pripojenie.`
  })

  // ---- loading ---------------------------------------------------------------------------
  function mark_offline(a: Account, yes: boolean): void {
    if (offline.value.includes(a.id) === yes) return
    offline.value = yes ? [...offline.value, a.id] : offline.value.filter((id) => id !== a.id)
  }

  async function loadFolders(a: Account): Promise<void> {
    try {
      // The back end answers the folders its server last gave when it cannot be reached now
      // (after a reload or a restart too): they are shown, marked as the in-session ones are.
      const listed = await api.listFolders(a.id)
      folders[a.id] = listed.folders
      mark_offline(a, listed.offline !== null)
    } catch (e) {
      // A server that may answer in a while leaves the folders as they were, and one notice
      // for every such account says so; a toast per account and reload would bury the list.
      if (decide(e) === 'retry') {
        mark_offline(a, true)
        return
      }
      host.toast(`Priečinky (${a.email}): ${error_text(e)}`, 'error')
    }
  }

  /** "Skúsiť znova" of the offline notice: the folders of every account it names. */
  function retryOffline(): Promise<void> {
    const ids = new Set(offline.value)
    return Promise.all(accounts.value.filter((a) => ids.has(a.id)).map(loadFolders)).then(() => {})
  }

  // The accounts and the settings are asked for together. The vault lookup behind the
  // missing-password marks is slow (tens of ms) and nothing on the way to the first list
  // needs it, so it is not awaited: the marks appear when it answers. A lookup started by an
  // earlier load never overwrites the answer of a later one.
  let missingSeq = 0
  /** Asks for what load() applies; the window may start it before it is mounted. */
  function ask(): Asked {
    const seq = ++missingSeq
    api.accountsMissingPassword().then(
      (m) => seq === missingSeq && (missing.value = m),
      () => seq === missingSeq && (missing.value = []),
    )
    const first = Promise.allSettled([api.listAccounts(), api.getProfile()])
    // Only the first view of a start is opened by start(); with a view open, nothing to ask.
    const rows = view.value ? null : api.cachedAll(firstBatch(), false).catch(() => [] as MessageSummary[])
    return { first, rows }
  }

  let firstRows: Promise<MessageSummary[]> | null = null
  /** Loads the accounts and the settings, or applies an ask() already under way. */
  async function load(asked?: Asked) {
    const a = asked ?? ask()
    firstRows = a.rows
    const [got, prof] = await a.first
    if (got.status === 'fulfilled') accounts.value = got.value
    else {
      accounts.value = []
      host.toast(error_text(got.reason))
    }
    if (prof.status === 'fulfilled') profile.value = prof.value
    else host.toast(error_text(prof.reason))
    // The back end answers the moment only once: a later load says nothing more.
    api.profileSetAside().then(
      (at) => at && host.toast(set_aside_text(at)),
      () => {},
    )
  }

  /** After load(): every account's folders, and the first view when none is open. */
  function start() {
    for (const a of accounts.value) void loadFolders(a)
    const pre = firstRows
    firstRows = null
    if (!view.value && accounts.value.length > 0) void openView(FIRST_VIEW, pre ?? undefined)
  }

  function clearAll() {
    view.value = null
    rows.value = []
    openKey.value = null
    selection.value = new Set()
    for (const k of Object.keys(folders)) delete folders[k]
    offline.value = []
  }

  let viewSeq = 0
  /** Search results are on the list instead of the view's own rows. */
  let showingFound = false
  /** How many rows a view's first answer holds: a screenful, or the whole page. */
  function firstBatch(): number {
    const screen = host.screenRows?.() ?? pageSize.value
    return Math.max(1, Math.min(pageSize.value, screen))
  }

  /** The view's cached rows, `limit` of them (the whole page when not given). */
  async function fill(v: View, limit = pageSize.value): Promise<MessageSummary[]> {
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
          return await api.cachedHeaders(v.account, v.folder, limit)
      }
    } catch {
      return []
    }
  }

  /** `pre`: the view's first rows, already asked for. */
  async function openView(v: View, pre?: Promise<MessageSummary[]>) {
    pageSize.value = FIRST_PAGE
    view.value = v
    openKey.value = null
    selection.value = new Set()
    anchor.value = null
    const seq = ++viewSeq
    showingFound = false
    loadError.value = ''
    host.opening?.(v)
    if (!pre) await host.settle?.()
    const first = firstBatch()
    const got = await (pre ?? fill(v, first))
    if (seq !== viewSeq) return
    rows.value = present(got)
    if ((got?.length ?? 0) >= first && first < pageLimit(v)) await fillRest(v, seq, rows.value)
    if (seq !== viewSeq) return
    if (v.folder === ALL || v.folder === GROUP || !v.folder.startsWith('__')) await refresh()
  }

  /** How many cached rows a whole page of the view holds. */
  const pageLimit = (v: View) => (v.folder === STAR ? STARRED : pageSize.value)

  /**
   * The rest of a view's page, asked for once its first screenful is painted. It replaces the
   * first rows only while they are still the list's: anything that changed the list meanwhile
   * (an action, a sync, another view) has the newer word.
   */
  async function fillRest(v: View, seq: number, first: MessageSummary[]) {
    await new Promise<void>((r) => (host.afterPaint ?? ((fn: () => void) => setTimeout(fn, 0)))(r))
    if (seq !== viewSeq || rows.value !== first) return
    const all = await fill(v, pageLimit(v))
    if (seq === viewSeq && rows.value === first) rows.value = present(all)
  }

  function setOwn(got: MessageSummary[]) {
    showingFound = false
    rows.value = present(got)
  }

  /** The next page below the list: a row the list already holds (one a sync brought meanwhile) is not shown twice. */
  function appendOwn(got: MessageSummary[]) {
    const have = new Set(rows.value.map(message_key))
    rows.value = [...rows.value, ...present(got.filter((m) => !have.has(message_key(m))))]
  }

  // Messages taken out of the list whose move the server has not heard of yet (its undo time
  // runs): a list answered meanwhile (a sync, the background inbox check) still holds them and
  // must not bring them back. Counted, since two holds can name one message.
  const leaving = new Map<string, number>()
  const passGone = new PassGone()
  const present = (got: MessageSummary[]) =>
    passGone.filter(leaving.size === 0 ? got : got.filter((m) => !leaving.has(message_key(m))), Date.now())
  /** Keeps the messages of `keys` out of every list until the answer is called. */
  function holdOut(keys: Iterable<string>): () => void {
    const held = [...keys]
    for (const k of held) leaving.set(k, (leaving.get(k) ?? 0) + 1)
    let released = false
    return () => {
      if (released) return
      released = true
      for (const k of held) {
        const n = (leaving.get(k) ?? 1) - 1
        if (n > 0) leaving.set(k, n)
        else leaving.delete(k)
      }
    }
  }

  // A view opened while another view's sync runs gets its own sync when that one ends.
  let syncingSeq = -1
  let syncAgain = false
  async function refresh() {
    const v = view.value
    if (syncing.value && v && viewSeq !== syncingSeq) syncAgain = true
    if (syncing.value && olderRunning) syncAfterOlder = true
    if (syncing.value || !v || v.folder === STAR || v.folder === SNOOZE) return
    if (OWN_VIEWS.includes(v.folder)) return host.refreshOwn?.(v.folder)
    syncing.value = true
    const seq = viewSeq
    syncingSeq = seq
    syncAgain = false
    try {
      if (v.folder === ALL || v.folder === GROUP) {
        const got = await api.syncAllInboxes(pageSize.value)
        if (seq === viewSeq) setOwn(got.rows)
        for (const a of accounts.value) void loadFolders(a)
        // A dead account is said, not passed off as an empty inbox.
        const failed = failures_text(got.zlyhania)
        if (failed) host.toast(failed, 'error')
        if (seq === viewSeq) loadError.value = got.rows.length === 0 ? failed : ''
      } else {
        const got = await api.syncFolder(v.account, v.folder, pageSize.value)
        if (seq === viewSeq) setOwn(got)
        const a = accounts.value.find((x) => x.id === v.account)
        if (a) void loadFolders(a)
        if (seq === viewSeq) loadError.value = ''
      }
    } catch (e) {
      if (seq === viewSeq) loadError.value = error_text(e)
      const a = accounts.value.find((x) => x.id === v.account)
      if (a && host.loginRefused && decide(e) === 'login') host.loginRefused(a, error_text(e))
      else host.toast(`Synchronizácia: ${error_text(e)}`, 'error')
    } finally {
      syncing.value = false
    }
    if (olderPending) {
      olderPending = false
      if (viewSeq === seq) await loadOlder()
    }
    if (syncAgain && viewSeq !== seq) await refresh()
  }

  /**
   * Search results take the list over: an answer already on its way for the view (its rest,
   * its sync) belongs to the list they replaced and is dropped.
   */
  function showFound(found: MessageSummary[]) {
    ++viewSeq
    showingFound = true
    rows.value = present(found)
    openKey.value = null
  }

  /** A refresh that something outside the user asked for: shown results stay. */
  function refreshUnlessFound(): Promise<void> {
    return showingFound ? Promise.resolve() : refresh()
  }

  /**
   * The background inbox check's answer: every account's folder counts again, and its rows
   * as the newest of the list of all inboxes, unless results are shown.
   */
  function inboxChecked(inbox: MessageSummary[], asked: number) {
    for (const a of accounts.value) void loadFolders(a)
    if (view.value?.folder === ALL && !showingFound) rows.value = present(with_inbox_check(rows.value, inbox, asked))
  }

  /**
   * The new-mail pass of an inbox sync ran after the sync answered: what it moved away leaves
   * the list, what it flagged shows so, and the account's folder counts are asked again.
   */
  function inboxPassed(p: unknown) {
    const pass = read_inbox_pass(p)
    if (!pass) return
    passGone.add(pass, Date.now())
    const next = apply_inbox_pass(rows.value, pass)
    if (next !== rows.value) rows.value = next
    const a = accounts.value.find((x) => x.id === pass.account_id)
    if (a) void loadFolders(a)
  }

  /**
   * "Načítať staršie správy": 200 more rows. A folder's next page, the rows below the list's
   * last one, comes from the back end, which answers from its cache while that holds them and
   * past it fetches one batch of the next older mail; the list appends it, so a press costs a
   * page wherever the list ends, and the folder's window is not synced again. All inboxes read
   * their cache first and sync only past it.
   */
  // A press while the folder's sync is on its way (the cached rows show before it answers)
  // is made once that sync has answered; a second press while an earlier one is on its way
  // adds nothing: the page grows once.
  // A sync asked for while older mail is being loaded (the view's opening one, when the press
  // came before it began, or another view's) is made once that load has answered.
  let olderPending = false
  let olderRunning = false
  let syncAfterOlder = false
  async function loadOlder() {
    const v = view.value
    const oneFolder = !!v && v.folder !== ALL && v.folder !== GROUP && v.folder !== STAR && v.folder !== SNOOZE && !OWN_VIEWS.includes(v.folder)
    if (oneFolder && syncing.value) {
      if (!olderRunning) olderPending = true
      return
    }
    pageSize.value += OLDER_STEP
    const page = pageSize.value
    const seq = viewSeq
    if (v && oneFolder) {
      syncing.value = true
      olderRunning = true
      // Found messages on the list are no page of the folder to go on from.
      const after = showingFound ? undefined : list_end(rows.value)
      try {
        const got = await (after ? api.loadOlder(v.account, v.folder, OLDER_STEP, after) : api.loadOlder(v.account, v.folder, page))
        if (seq === viewSeq && after) appendOwn(got)
        else if (seq === viewSeq) setOwn(got)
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
      try {
        const got = await api.cachedAll(page, false)
        if (got.length >= page) {
          if (seq === viewSeq) setOwn(got)
          return
        }
      } catch {
        // The sync below answers, and says what failed.
      }
    }
    if (seq === viewSeq) await refresh()
  }

  function accountOf(id: string): Account | undefined {
    return accounts.value.find((x) => x.id === id)
  }

  return {
    accounts, profile, folders, missing, offline, offlineNotice, retryOffline, view, rows, pageSize, syncing, loadError,
    showFound, inboxChecked, inboxPassed, refreshUnlessFound,
    search, sortBy, timeFilter, timeFrom, timeTo,
    ...picked,
    shown, viewKey, currentFolder, inBin, showMore, emptyText,
    loadFolders, ask, load, start, clearAll, openView, refresh, loadOlder, holdOut, accountOf,
  }
}

export type Mailbox = ReturnType<typeof useMailbox>
