// One named call per back-end command: the command it invokes, the keys its parameters travel
// under and the defaults, fixed here once for the whole front end.

import { get_bridge } from './bridge'
import { invoke_command } from './invoke'
import type { AiTask } from './ai_tasks'
import type { CommandAnswers } from './api_types'
import type { AiFilter, BandEnds, InboxCursor, ListCursor, MessageSummary, OutgoingMessage, Profile, Ref, ThreadFacts } from './types'

// The command and the shape of its answer, both from the one table of answers.
const command = <K extends keyof CommandAnswers>(name: K, args: Record<string, unknown>) =>
  invoke_command<CommandAnswers[K]>(name, args)

const cursor_args = (after?: ListCursor) => (after ? { afterDate: after.date, afterUid: after.uid } : {})

/** Where a folder's page lies: below a row (`after`), above one (`before`), or the folder's oldest. */
export type ListPlace = { after: ListCursor } | { before: ListCursor } | { oldest: true }

const place_args = (at?: ListPlace) => {
  if (!at) return {}
  if ('after' in at) return cursor_args(at.after)
  if ('before' in at) return { beforeDate: at.before.date, beforeUid: at.before.uid }
  return { oldest: true }
}

const band_args = (band?: BandEnds) =>
  band ? { topDate: band.top.date, topUid: band.top.uid, lowDate: band.low.date, lowUid: band.low.uid } : {}

export const api = {
  aiStatus: () => command('ai_status', {}),
  aiOllamaSpustit: () => command('ai_ollama_spustit', {}),
  aiOllamaStiahnut: (model: string) => command('ai_ollama_stiahnut', { model }),
  aiRun: (task: AiTask, text: string, extra: string = '', lang: string = 'sk', styl: unknown = null) => command('ai_run', { task, text, extra, lang, styl }),
  spamUplatnitTeraz: () => command('spam_uplatnit_teraz', {}),
  aiAktualizacie: () => command('ai_aktualizacie', {}),
  aiAppleInfo: () => command('ai_apple_info', {}),
  aiRamGb: () => command('ai_ram_gb', {}),
  rulesApplyNow: () => command('rules_apply_now', {}),
  kabrixNotifikacie: () => command('kabrix_notifikacie', {}),
  aiHladanie: (dopyt: string) => command('ai_hladanie', { dopyt }),
  doplnitNazvyPriloh: (limit: number = 60) => command('doplnit_nazvy_priloh', { limit }),
  hladajFiltrom: (filter: AiFilter) => command('hladaj_filtrom', { filter }),
  hladajNaServeri: (filter: AiFilter, ucet: string | null = null) => command('hladaj_na_serveri', { filter, ucet }),
  kabrixPolozka: (typ: string, id: number, partner: number = 0) => command('kabrix_polozka', { typ, id, partner }),
  saveAttachment: (accountId: string, folder: string, uid: number, index: number, podpriecinok?: string | null) => command('save_attachment', { accountId, folder, uid, index, podpriecinok: podpriecinok ?? null }),
  forwardAttachments: (accountId: string, folder: string, uid: number, count: number) => command('forward_attachments', { accountId, folder, uid, count }),
  sendLater: (accountId: string, message: OutgoingMessage, sentFolder: string | null | undefined, sendAt: string) => command('send_later', { accountId, message, sentFolder: sentFolder ?? null, sendAt }),
  outboxList: () => command('outbox_list', {}),
  outboxCancel: (id: number) => command('outbox_cancel', { id }),
  outboxMessage: (id: number) => command('outbox_message', { id }),
  outboxSendNow: (id: number) => command('outbox_send_now', { id }),
  outboxKeepSent: (id: number) => command('outbox_keep_sent', { id }),
  snooze: (accountId: string, folder: string, uid: number, until: string) => command('snooze', { accountId, folder, uid, until }),
  snoozeWake: (account: string, messageId: string) => command('snooze_wake', { account, messageId }),
  listAccounts: () => command('list_accounts', {}),
  guessServers: (email: string) => command('guess_servers', { email }),
  /** The receiving server trusted when the account names none (the form's placeholder). */
  authservDefault: (imapHost: string, email: string) => command('authserv_default', { imapHost, email }),
  testAccount: (input: unknown) => command('test_account', { input }),
  addAccount: (input: unknown) => command('add_account', { input }),
  updateAccount: (id: string, input: unknown) => command('update_account', { id, input }),
  deleteAccount: (id: string) => command('delete_account', { id }),
  listFolders: (accountId: string) => command('list_folders', { accountId }),
  /**
   * The folder synced, its newest `limit` rows answered. With `band` (the first and last rows
   * a list holds of it) the answer is {rows, place: {above, within, below}}: how many rows the
   * sync added, less those it dropped, above the band's first row, from it to its last, and
   * below that.
   */
  syncFolder: (accountId: string, folder: string, limit: number = 100, band?: BandEnds, threads = false) =>
    command('sync_folder', { accountId, folder, limit, ...band_args(band), ...(threads ? { threads: true } : {}) }),
  /** `after`: the list's last row; the page is the `limit` rows below it (without it, the newest). */
  cachedHeaders: (accountId: string, folder: string, limit: number = 100, after?: ListCursor) =>
    command('cached_headers', { accountId, folder, limit, ...cursor_args(after) }),
  /**
   * The folder's `limit` cached rows at `at`: just below a row, just above it, or the oldest;
   * newest first as every page.
   */
  cachedPage: (accountId: string, folder: string, limit: number, at: ListPlace) =>
    command('cached_headers', { accountId, folder, limit, ...place_args(at) }),
  /** The same page, each row with its thread's facts in the folder; the folder's newest page without `at`. */
  cachedThreadPage: (accountId: string, folder: string, limit: number, at?: ListPlace) =>
    command('cached_headers', { accountId, folder, limit, threads: true, ...place_args(at) }) as Promise<(MessageSummary & ThreadFacts)[]>,
  /** Every cached row of a thread in the folder, newest first: what its thread row stands for. */
  threadMembers: (accountId: string, folder: string, threadId: string) => command('thread_members', { accountId, folder, threadId }),
  /** How many rows the folder's list can show from the cache ({count}). */
  cachedCount: (accountId: string, folder: string) => command('cached_count', { accountId, folder }),
  /**
   * "Načítať staršie správy": the `limit` rows below the list's last row `after` (without it, the
   * folder's newest `limit`): the cache's rows, past them one batch of older mail.
   */
  loadOlder: (accountId: string, folder: string, limit: number, after?: ListCursor) =>
    command('load_older', { accountId, folder, limit, ...cursor_args(after) }),
  /** `povoleni`: the senders whose images the user allows; the back end warns of a sender that only looks like one of them. */
  getMessage: (accountId: string, folder: string, uid: number, povoleni: readonly string[] = []) =>
    command('get_message', { accountId, folder, uid, povoleni }),
  /** A message's body alone, from the cache first, never marking it read. */
  threadBody: (accountId: string, folder: string, uid: number) =>
    command('thread_body', { accountId, folder, uid }),
  setSeen: (accountId: string, folder: string, uid: number, seen: boolean) => command('set_seen', { accountId, folder, uid, seen }),
  setFlagged: (accountId: string, folder: string, uid: number, flagged: boolean) => command('set_flagged', { accountId, folder, uid, flagged }),
  moveMessage: (accountId: string, folder: string, uid: number, target: string) => command('move_message', { accountId, folder, uid, target }),
  sendMessage: (accountId: string, message: OutgoingMessage, sentFolder?: string | null) => command('send_message', { accountId, message, sentFolder: sentFolder ?? null }),
  bulk: (refs: Ref[], action: string, targets: Record<string, string>) => command('bulk', { refs, action, targets }),
  emptyFolder: (accountId: string, folder: string, permanent: boolean, trash?: string | null) => command('empty_folder', { accountId, folder, permanent, trash: trash ?? null }),
  /** The rows and the accounts that failed ({rows, zlyhania}; inbox_sync reads it). */
  /**
   * Every account's INBOX synced. With `band` (one account's INBOX as a list holds it) the answer
   * tells, as syncFolder's does, where that inbox's changes lie beside the band.
   */
  syncAllInboxes: (limit: number = 100, band?: BandEnds & { account: string }) =>
    command('sync_all_inboxes', { limit, ...(band ? { accountId: band.account, ...band_args(band) } : {}) }),
  cachedAll: (limit: number | null | undefined, flaggedOnly: boolean, after?: InboxCursor) =>
    command('cached_all', { limit: limit ?? null, flaggedOnly, ...cursor_args(after), ...(after ? { afterAccount: after.account_id } : {}) }),
  kabrixSparovat: (url: string, kod: string, zariadenie: string) => command('kabrix_sparovat', { url, kod, zariadenie }),
  kabrixOdpojit: () => command('kabrix_odpojit', {}),
  zabezpeceniePrehlad: () => command('zabezpecenie_prehlad', {}),
  kabrixStav: () => command('kabrix_stav', {}),
  kabrixImportPodpisy: () => command('kabrix_import_podpisy', {}),
  kabrixImportKontakty: () => command('kabrix_import_kontakty', {}),
  contactsCounts: () => command('contacts_counts', {}),
  kabrixGoogleKontaktySet: (zapnut: boolean) => command('kabrix_google_kontakty_set', { zapnut }),
  searchContacts: (q: string, limit: number = 8, vsetky: boolean = false) => command('search_contacts', { q, limit, vsetky }),
  kabrixImportUcty: (iba: number[] = []) => command('kabrix_import_ucty', { iba }),
  kabrixExportUcty: () => command('kabrix_export_ucty', {}),
  kabrixUctyPrehlad: () => command('kabrix_ucty_prehlad', {}),
  kabrixZariadenia: () => command('kabrix_zariadenia', {}),
  kabrixZariadenieZrusit: (id: number, vymazatUcty: boolean = false) => command('kabrix_zariadenie_zrusit', { id, vymazatUcty }),
  kabrixSetFirmy: (firmy: number[]) => command('kabrix_set_firmy', { firmy }),
  kabrixPostaOdoslat: (sprava: unknown) => command('kabrix_posta_odoslat', { sprava }),
  kabrixPostaUctySet: (ids: number[]) => command('kabrix_posta_ucty_set', { ids }),
  kabrixPostaUcty: () => command('kabrix_posta_ucty', {}),
  kabrixPosta: (ucet: number, label: string, q: string, limit?: number | null) => command('kabrix_posta', { ucet, label, q, limit: limit ?? null }),
  kabrixPostaVlakno: (id: number) => command('kabrix_posta_vlakno', { id }),
  kabrixPouzivam: (zapnut: boolean) => command('kabrix_pouzivam', { zapnut }),
  kabrixPriloha: (url: string, nazov: string) => command('kabrix_priloha', { url, nazov }),
  kabrixPostaZapnut: (zapnut: boolean) => command('kabrix_posta_zapnut', { zapnut }),
  appVersion: () => command('app_version', {}),
  zoznamVykresleny: (odZaciatku: number, fazy: Record<string, number>) => command('zoznam_vykresleny', { odZaciatku, fazy }),
  mailtoCakajuce: () => command('mailto_cakajuce', {}),
  predvolenyMailStav: () => command('predvoleny_mail_stav', {}),
  predvolenyMailNastav: () => command('predvoleny_mail_nastav', {}),
  reloadFresh: () => command('reload_fresh', {}),
  kabrixUpravKontakt: (uprava: unknown) => command('kabrix_uprav_kontakt', { uprava }),
  kabrixNovyKontakt: (kontakt: unknown) => command('kabrix_novy_kontakt', { kontakt }),
  kabrixKalendar: (od: string, do_: string) => command('kabrix_kalendar', { od, do: do_ }),
  davAdd: (input: unknown) => command('dav_add', { input }),
  davRemove: (id: string) => command('dav_remove', { id }),
  davToggle: (id: string, kind: string, href: string, enabled: boolean) => command('dav_toggle', { id, kind, href, enabled }),
  davSyncContacts: (id: string) => command('dav_sync_contacts', { id }),
  davEvents: (from: string, to: string) => command('dav_events', { from, to }),
  syncStatus: () => command('sync_status', {}),
  syncSetup: (email: string, password: string, url?: string | null, device?: string | null) => command('sync_setup', { email, password, url: url ?? null, device: device ?? null }),
  syncNow: () => command('sync_now', {}),
  syncOff: () => command('sync_off', {}),
  syncDelete: () => command('sync_delete', {}),
  accountsMissingPassword: () => command('accounts_missing_password', {}),
  getProfile: () => command('get_profile', {}),
  /** When damaged settings were last set aside, answered once for each setting-aside; else null. */
  profileSetAside: () => command('profile_odlozeny', {}),
  /** Saves the named members of `profile` over the stored document, which the back end reads anew. */
  setProfile: (profile: Profile, members: string[]) => command('set_profile', { profile, zmenene: members }),

  /** Asks the shell itself whether the environment wants the demonstration; never fails. */
  ukazkaSpustenie: async (): Promise<[boolean, string]> => {
    try {
      const r = (await get_bridge().invoke('ukazka_spustenie', {})) as unknown
      if (Array.isArray(r)) return [r[0] === true, typeof r[1] === 'string' ? r[1] : '']
      return [false, '']
    } catch {
      return [false, '']
    }
  },
  /** Haptic feedback is a nicety: a failure is not worth reporting. */
  haptika: async (druh: number): Promise<void> => {
    try {
      await command('haptika', { druh })
    } catch {
      /* ignored */
    }
  },
}

export type Api = typeof api
