// One named call per back-end command: the command it invokes, the keys its parameters travel
// under and the defaults, fixed here once for the whole front end.

import { get_bridge } from './bridge'
import { invoke_command } from './invoke'
import type { AiAnswer } from './ai_output'
import type { AiTask } from './ai_tasks'
import type { AiStatus, AiUpdateReport, DavEvents, DefaultMail, FirmsAnswer, KabrixJa, KabrixKalendar, KabrixPlan, KabrixPostaOdoslane, KabrixZariadenie, NovyKontaktVysledok } from './api_types'
import type { ServerGuess } from './account_form'
import type { KabrixVlakno, KabrixVlaknoDetail } from './companion_mail'
import type { OutAttachment } from './compose'
import type { ContactCounts } from './kabrix_tab'
import type { KabrixNotifikacia } from './kabrix_notif'
import type { KabrixPolozka } from './notifications'
import type { AppleInfo } from './settings_ai'
import type { SyncStatus } from './sync_tab'
import type { Account, AiFilter, KabrixPostaUcet, ContactRow, FolderInfo, MessageDetail, MessageSummary, OutboxListRow, OutgoingMessage, Profile, Ref, SecurityRow, SendAnswer } from './types'
import type { InboxesAnswer } from './inbox_sync'

export const api = {
  aiStatus: () => invoke_command<AiStatus>('ai_status', {}),
  aiOllamaSpustit: () => invoke_command<string[]>('ai_ollama_spustit', {}),
  aiOllamaStiahnut: (model: string) => invoke_command<string[]>('ai_ollama_stiahnut', { model }),
  aiRun: (task: AiTask, text: string, extra: string = '', lang: string = 'sk', styl: unknown = null) => invoke_command<AiAnswer>('ai_run', { task, text, extra, lang, styl }),
  spamUplatnitTeraz: () => invoke_command<number>('spam_uplatnit_teraz', {}),
  aiAktualizacie: () => invoke_command<AiUpdateReport>('ai_aktualizacie', {}),
  aiAppleInfo: () => invoke_command<AppleInfo>('ai_apple_info', {}),
  aiRamGb: () => invoke_command<number>('ai_ram_gb', {}),
  rulesApplyNow: () => invoke_command<number>('rules_apply_now', {}),
  kabrixNotifikacie: () => invoke_command<KabrixNotifikacia[]>('kabrix_notifikacie', {}),
  aiHladanie: (dopyt: string) => invoke_command<AiFilter>('ai_hladanie', { dopyt }),
  doplnitNazvyPriloh: (limit: number = 60) => invoke_command<number>('doplnit_nazvy_priloh', { limit }),
  hladajFiltrom: (filter: AiFilter) => invoke_command<[MessageSummary[], string]>('hladaj_filtrom', { filter }),
  hladajNaServeri: (filter: AiFilter, ucet: string | null = null) => invoke_command<[MessageSummary[], string]>('hladaj_na_serveri', { filter, ucet }),
  kabrixPolozka: (typ: string, id: number, partner: number = 0) => invoke_command<KabrixPolozka>('kabrix_polozka', { typ, id, partner }),
  saveAttachment: (accountId: string, folder: string, uid: number, index: number, podpriecinok?: string | null) => invoke_command<string>('save_attachment', { accountId, folder, uid, index, podpriecinok: podpriecinok ?? null }),
  forwardAttachments: (accountId: string, folder: string, uid: number, count: number) => invoke_command<OutAttachment[]>('forward_attachments', { accountId, folder, uid, count }),
  sendLater: (accountId: string, message: OutgoingMessage, sentFolder: string | null | undefined, sendAt: string) => invoke_command<number>('send_later', { accountId, message, sentFolder: sentFolder ?? null, sendAt }),
  outboxList: () => invoke_command<OutboxListRow[]>('outbox_list', {}),
  outboxCancel: (id: number) => invoke_command<OutgoingMessage | null>('outbox_cancel', { id }),
  outboxMessage: (id: number) => invoke_command<OutgoingMessage | null>('outbox_message', { id }),
  outboxSendNow: (id: number) => invoke_command<SendAnswer>('outbox_send_now', { id }),
  outboxKeepSent: (id: number) => invoke_command<SendAnswer>('outbox_keep_sent', { id }),
  snooze: (accountId: string, folder: string, uid: number, until: string) => invoke_command<Profile>('snooze', { accountId, folder, uid, until }),
  snoozeWake: (account: string, messageId: string) => invoke_command<Profile>('snooze_wake', { account, messageId }),
  listAccounts: () => invoke_command<Account[]>('list_accounts', {}),
  guessServers: (email: string) => invoke_command<ServerGuess>('guess_servers', { email }),
  testAccount: (input: unknown) => invoke_command<boolean>('test_account', { input }),
  addAccount: (input: unknown) => invoke_command<Account>('add_account', { input }),
  updateAccount: (id: string, input: unknown) => invoke_command<Account>('update_account', { id, input }),
  deleteAccount: (id: string) => invoke_command<null>('delete_account', { id }),
  listFolders: (accountId: string) => invoke_command<FolderInfo[]>('list_folders', { accountId }),
  syncFolder: (accountId: string, folder: string, limit: number = 100) => invoke_command<MessageSummary[]>('sync_folder', { accountId, folder, limit }),
  cachedHeaders: (accountId: string, folder: string, limit: number = 100) => invoke_command<MessageSummary[]>('cached_headers', { accountId, folder, limit }),
  /** A folder's page grown by "Načítať staršie správy": the cache's rows, past them one batch of older mail. */
  loadOlder: (accountId: string, folder: string, limit: number) => invoke_command<MessageSummary[]>('load_older', { accountId, folder, limit }),
  /** `povoleni`: the senders whose images the user allows; the back end warns of a sender that only looks like one of them. */
  getMessage: (accountId: string, folder: string, uid: number, povoleni: readonly string[] = []) =>
    invoke_command<MessageDetail>('get_message', { accountId, folder, uid, povoleni }),
  /** A message's body alone, from the cache first, never marking it read. */
  threadBody: (accountId: string, folder: string, uid: number) =>
    invoke_command<{ html: string | null; text: string | null }>('thread_body', { accountId, folder, uid }),
  setSeen: (accountId: string, folder: string, uid: number, seen: boolean) => invoke_command<null>('set_seen', { accountId, folder, uid, seen }),
  setFlagged: (accountId: string, folder: string, uid: number, flagged: boolean) => invoke_command<null>('set_flagged', { accountId, folder, uid, flagged }),
  moveMessage: (accountId: string, folder: string, uid: number, target: string) => invoke_command<null>('move_message', { accountId, folder, uid, target }),
  sendMessage: (accountId: string, message: OutgoingMessage, sentFolder?: string | null) => invoke_command<SendAnswer>('send_message', { accountId, message, sentFolder: sentFolder ?? null }),
  bulk: (refs: Ref[], action: string, targets: Record<string, string>) => invoke_command<number>('bulk', { refs, action, targets }),
  emptyFolder: (accountId: string, folder: string, permanent: boolean, trash?: string | null) => invoke_command<number>('empty_folder', { accountId, folder, permanent, trash: trash ?? null }),
  /** The rows and the accounts that failed ({rows, zlyhania}; inbox_sync reads it). */
  syncAllInboxes: (limit: number = 100) => invoke_command<InboxesAnswer | MessageSummary[]>('sync_all_inboxes', { limit }),
  cachedAll: (limit: number | null | undefined, flaggedOnly: boolean) => invoke_command<MessageSummary[]>('cached_all', { limit: limit ?? null, flaggedOnly }),
  kabrixSparovat: (url: string, kod: string, zariadenie: string) => invoke_command<Profile>('kabrix_sparovat', { url, kod, zariadenie }),
  kabrixOdpojit: () => invoke_command<Profile>('kabrix_odpojit', {}),
  zabezpeceniePrehlad: () => invoke_command<SecurityRow[]>('zabezpecenie_prehlad', {}),
  kabrixStav: () => invoke_command<KabrixJa>('kabrix_stav', {}),
  kabrixImportPodpisy: () => invoke_command<Profile>('kabrix_import_podpisy', {}),
  kabrixImportKontakty: () => invoke_command<number>('kabrix_import_kontakty', {}),
  contactsCounts: () => invoke_command<ContactCounts>('contacts_counts', {}),
  kabrixGoogleKontaktySet: (zapnut: boolean) => invoke_command<Profile>('kabrix_google_kontakty_set', { zapnut }),
  searchContacts: (q: string, limit: number = 8, vsetky: boolean = false) => invoke_command<ContactRow[]>('search_contacts', { q, limit, vsetky }),
  kabrixImportUcty: (iba: number[] = []) => invoke_command<string[]>('kabrix_import_ucty', { iba }),
  kabrixExportUcty: () => invoke_command<string>('kabrix_export_ucty', {}),
  kabrixUctyPrehlad: () => invoke_command<KabrixPlan>('kabrix_ucty_prehlad', {}),
  kabrixZariadenia: () => invoke_command<KabrixZariadenie[]>('kabrix_zariadenia', {}),
  kabrixZariadenieZrusit: (id: number, vymazatUcty: boolean = false) => invoke_command<Profile>('kabrix_zariadenie_zrusit', { id, vymazatUcty }),
  kabrixSetFirmy: (firmy: number[]) => invoke_command<FirmsAnswer>('kabrix_set_firmy', { firmy }),
  kabrixPostaOdoslat: (sprava: unknown) => invoke_command<KabrixPostaOdoslane>('kabrix_posta_odoslat', { sprava }),
  kabrixPostaUctySet: (ids: number[]) => invoke_command<Profile>('kabrix_posta_ucty_set', { ids }),
  kabrixPostaUcty: () => invoke_command<KabrixPostaUcet[]>('kabrix_posta_ucty', {}),
  kabrixPosta: (ucet: number, label: string, q: string, limit?: number | null) => invoke_command<KabrixVlakno[]>('kabrix_posta', { ucet, label, q, limit: limit ?? null }),
  kabrixPostaVlakno: (id: number) => invoke_command<KabrixVlaknoDetail>('kabrix_posta_vlakno', { id }),
  kabrixPouzivam: (zapnut: boolean) => invoke_command<Profile>('kabrix_pouzivam', { zapnut }),
  kabrixPriloha: (url: string, nazov: string) => invoke_command<string>('kabrix_priloha', { url, nazov }),
  kabrixPostaZapnut: (zapnut: boolean) => invoke_command<Profile>('kabrix_posta_zapnut', { zapnut }),
  appVersion: () => invoke_command<string>('app_version', {}),
  zoznamVykresleny: (odZaciatku: number) => invoke_command<null>('zoznam_vykresleny', { odZaciatku }),
  mailtoCakajuce: () => invoke_command<string[]>('mailto_cakajuce', {}),
  predvolenyMailStav: () => invoke_command<DefaultMail>('predvoleny_mail_stav', {}),
  predvolenyMailNastav: () => invoke_command<DefaultMail>('predvoleny_mail_nastav', {}),
  reloadFresh: () => invoke_command<null>('reload_fresh', {}),
  kabrixUpravKontakt: (uprava: unknown) => invoke_command<number>('kabrix_uprav_kontakt', { uprava }),
  kabrixNovyKontakt: (kontakt: unknown) => invoke_command<NovyKontaktVysledok>('kabrix_novy_kontakt', { kontakt }),
  kabrixKalendar: (od: string, do_: string) => invoke_command<KabrixKalendar>('kabrix_kalendar', { od, do: do_ }),
  davAdd: (input: unknown) => invoke_command<Profile>('dav_add', { input }),
  davRemove: (id: string) => invoke_command<Profile>('dav_remove', { id }),
  davToggle: (id: string, kind: string, href: string, enabled: boolean) => invoke_command<Profile>('dav_toggle', { id, kind, href, enabled }),
  davSyncContacts: (id: string) => invoke_command<number>('dav_sync_contacts', { id }),
  davEvents: (from: string, to: string) => invoke_command<DavEvents>('dav_events', { from, to }),
  syncStatus: () => invoke_command<SyncStatus | null>('sync_status', {}),
  syncSetup: (email: string, password: string, url?: string | null, device?: string | null) => invoke_command<string>('sync_setup', { email, password, url: url ?? null, device: device ?? null }),
  syncNow: () => invoke_command<string>('sync_now', {}),
  syncOff: () => invoke_command<null>('sync_off', {}),
  syncDelete: () => invoke_command<null>('sync_delete', {}),
  accountsMissingPassword: () => invoke_command<string[]>('accounts_missing_password', {}),
  getProfile: () => invoke_command<Profile>('get_profile', {}),
  /** When damaged settings were last set aside, answered once for each setting-aside; else null. */
  profileSetAside: () => invoke_command<string | null>('profile_odlozeny', {}),
  /** Saves the named members of `profile` over the stored document, which the back end reads anew. */
  setProfile: (profile: Profile, members: string[]) => invoke_command<Profile>('set_profile', { profile, zmenene: members }),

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
      await invoke_command<null>('haptika', { druh })
    } catch {
      /* ignored */
    }
  },
}

export type Api = typeof api
