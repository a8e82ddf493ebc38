// The mailbox's accounts and what hangs on them: the settings, the folders of each account,
// the accounts whose password is missing and those whose server could not be reached for their
// folders. Loading goes through the api; a failure is handed to the window's toast.

import { computed, reactive, shallowRef } from 'vue'
import { api } from '../lib/api'
import { decide } from '../lib/error_kinds'
import { error_text } from '../lib/invoke'
import { set_aside_text } from '../lib/profile_notice'
import type { Account, FolderInfo, Profile } from '../lib/types'

export interface AccountsHost {
  toast: (text: string, kind?: 'error') => void
}

/** The accounts and the settings, asked for together. */
export type AccountsAsked = Promise<[PromiseSettledResult<Account[]>, PromiseSettledResult<Profile>]>

/**
 * `accountGone`: what the window does when an account it listed is no longer there (another
 * window removed it): the accounts are read again.
 */
export function useMailboxAccounts(host: AccountsHost, accountGone?: (e: unknown) => void) {
  const accounts = shallowRef<Account[]>([])
  /** Whether the accounts have been answered once: until then none listed is not "none". */
  const accountsKnown = shallowRef(false)
  const profile = shallowRef<Profile | null>(null)
  const folders = reactive<Record<string, FolderInfo[]>>({})
  const missing = shallowRef<string[]>([])
  /** The accounts whose server could not be reached for their folders: the list shows the last ones. */
  const offline = shallowRef<string[]>([])

  /** The one notice of the accounts whose folders are not fresh from their server, or empty. */
  const offlineNotice = computed(() => {
    const emails = accounts.value.filter((a) => offline.value.includes(a.id)).map((a) => a.email)
    if (emails.length === 0) return ''
    return `Server nie je dostupný (${emails.join(', ')}) — priečinky sú také, aké boli naposledy. Skús to znova, keď bude pripojenie.`
  })

  function markOffline(a: Account, yes: boolean): void {
    if (offline.value.includes(a.id) === yes) return
    offline.value = yes ? [...offline.value, a.id] : offline.value.filter((id) => id !== a.id)
  }

  async function loadFolders(a: Account): Promise<void> {
    try {
      // The back end answers the folders its server last gave when it cannot be reached now
      // (after a reload or a restart too): they are shown, marked as the in-session ones are.
      const listed = await api.listFolders(a.id)
      folders[a.id] = listed.folders
      markOffline(a, listed.offline !== null)
    } catch (e) {
      // A server that may answer in a while leaves the folders as they were, and one notice
      // for every such account says so; a toast per account and reload would bury the list.
      const d = decide(e)
      if (d === 'retry') {
        markOffline(a, true)
        return
      }
      // What holds an account's folders is the account: gone, the accounts are read again.
      if (d === 'gone' && accountGone) return accountGone(e)
      host.toast(`Priečinky (${a.email}): ${error_text(e)}`, 'error')
    }
  }

  /** The folders of every account, asked for side by side and not awaited. */
  function loadAllFolders(): void {
    for (const a of accounts.value) void loadFolders(a)
  }

  /** The folders of the account with `id`, when there is one. */
  function loadFoldersOf(id: string): void {
    const a = accountOf(id)
    if (a) void loadFolders(a)
  }

  /** "Skúsiť znova" of the offline notice: the folders of every account it names. */
  function retryOffline(): Promise<void> {
    const ids = new Set(offline.value)
    return Promise.all(accounts.value.filter((a) => ids.has(a.id)).map(loadFolders)).then(() => {})
  }

  // The vault lookup behind the missing-password marks is slow (tens of ms) and nothing on the
  // way to the first list needs it, so it is not awaited: the marks appear when it answers. A
  // lookup started by an earlier ask never overwrites the answer of a later one.
  let missingSeq = 0
  /** Asks for the accounts and the settings; the missing-password marks follow on their own. */
  function ask(): AccountsAsked {
    const seq = ++missingSeq
    api.accountsMissingPassword().then(
      (m) => seq === missingSeq && (missing.value = m),
      () => seq === missingSeq && (missing.value = []),
    )
    return Promise.allSettled([api.listAccounts(), api.getProfile()])
  }

  /** Applies what ask() answered: a failure leaves no accounts, or the settings as they were. */
  async function apply(first: AccountsAsked): Promise<void> {
    const [got, prof] = await first
    accountsKnown.value = true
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

  function clearFolders(): void {
    for (const k of Object.keys(folders)) delete folders[k]
    offline.value = []
  }

  function accountOf(id: string): Account | undefined {
    return accounts.value.find((x) => x.id === id)
  }

  return {
    accounts, accountsKnown, profile, folders, missing, offline, offlineNotice, markOffline,
    loadFolders, loadAllFolders, loadFoldersOf, retryOffline, ask, apply, clearFolders, accountOf,
  }
}

export type MailboxAccounts = ReturnType<typeof useMailboxAccounts>
