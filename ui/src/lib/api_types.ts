// What the back-end commands answer that no other module of the front end already names: the
// assistant's state and update report, the companion platform's answers and the default mail
// application. Each shape follows the command's answer as the back end writes it.

import type { ServerGuess } from './account_form'
import type { AiAnswer } from './ai_output'
import type { KabrixVlakno, KabrixVlaknoDetail } from './companion_mail'
import type { OutAttachment } from './compose'
import type { InboxesAnswer } from './inbox_sync'
import type { ContactCounts } from './kabrix_tab'
import type { KabrixPolozka } from './notifications'
import type { AppleInfo } from './settings_ai'
import type { SyncStatus } from './sync_tab'
import type { Account, AiFilter, ContactRow, FailureKind, FolderListing, KabrixPostaUcet, MessageDetail, MessageSummary, OutboxListRow, OutgoingMessage, Profile, SecurityRow, SendAnswer } from './types'

/** One assistant provider as `ai_status` lists it. */
export interface AiProvider {
  id: string
  ok: boolean
  nainstalovana: boolean
  dovod?: string
  modely?: string[]
}

/** `ai_status`: the provider in use, its model and every provider's state. */
export interface AiStatus {
  aktivny?: string | null
  model?: string | null
  poskytovatelia?: AiProvider[]
}

/** An installed model in the update report. */
export interface AiUpdateModel {
  nazov: string
  velkost?: number | null
  velkost_nova?: number | null
  novsia?: boolean
  chyba?: string | null
}

/** A model the update report offers for download. */
export interface AiOffered {
  nazov: string
  popis: string
  velkost: number // bytes of the registry's build; 0 when the registry did not answer
  odporucany: boolean
  stiahnuty: boolean
}

/** `ai_aktualizacie`: the local runtime, its models, the installed memory and the system's AI. */
export interface AiUpdateReport {
  ollama_bezi?: boolean
  ollama_verzia?: string | null
  ollama_najnovsia?: string | null
  ollama_instalacia?: string | null
  /** Why the runtime's list or version is missing, as a failed call names it; null when both came. */
  ollama_chyba?: { chyba: string; kind: FailureKind; text_id: string } | null
  modely?: AiUpdateModel[]
  odporucane?: AiOffered[]
  ram_gb?: number
  apple?: AppleInfo | null
}

/** `kabrix_stav`: who the pairing belongs to, on which instance, and the firms they see. */
export interface KabrixJa {
  pouzivatel: { id: number; meno: string; email: string }
  instancia: { url: string; nazov: string; verzia: string }
  firmy?: { id: number; nazov: string }[]
}

/** One paired device as `kabrix_zariadenia` lists it; `toto` marks this one. */
export interface KabrixZariadenie {
  id: number
  nazov: string
  sparovane_at?: string | null
  posledne_at?: string | null
  toto?: boolean
}

/** One platform mail account of the import plan and what importing it would do. */
export interface KabrixPlanRow {
  id: number
  nazov: string
  email: string
  imap_host: string
  smtp_host: string
  stav: string
  poznamka: string | null
  akcia: 'novy' | 'rovnaky' | 'aktualizuje' | string
}

/** `kabrix_ucty_prehlad`: the plan of an account import, beside the accounts of this device. */
export interface KabrixPlan {
  kabrix_url: string
  pouzivatel: string
  plan: KabrixPlanRow[]
  lokalne?: Account[]
}

/** `kabrix_set_firmy`: the saved settings, with a note when the contacts were not refreshed. */
export type FirmsAnswer = Profile & { poznamka?: string }

/** `kabrix_posta_odoslat`: whether the platform took the message, and where it filed it. */
export interface KabrixPostaOdoslane {
  ok: boolean
  message_id?: number | null
  thread_id?: number | null
}

/** `kabrix_novy_kontakt`: the contact made, or the one the platform had already. */
export interface NovyKontaktVysledok {
  id: number
  existuje: boolean
  meno: string
  firma_id?: number | null
}

/** `kabrix_kalendar`: the span asked for, its events and the work items due in it. */
export interface KabrixKalendar {
  od: string
  do: string
  udalosti: CalEvent[]
  ulohy: KabrixUloha[]
}

/** A platform work item due in the span. */
export interface KabrixUloha {
  id: string
  zdroj: string
  nazov: string
  termin: string | null
  stav: string
  priorita: string
  projekt: string | null
  odkaz: string | null
  poznamka: string | null
}

/** One CalDAV event as `dav_events` writes it. */
export interface DavEvent {
  uid: string
  title: string
  date: string
  date_to: string | null
  time: string | null
  time_to: string | null
  all_day: boolean
  location: string
  calendar: string
  color: string
}

/** `dav_events`: the events of every enabled calendar, and a text for each one that failed. */
export type DavEvents = [DavEvent[], string[]]

/** `predvoleny_mail_stav`: whether the platform can tell, and which application opens mail. */
export interface DefaultMail {
  podporovane: boolean
  je_tarvion: boolean
  aplikacia: string
  cesta?: string
  tato_cesta?: string
}

export interface CalEvent {
  id: string
  zdroj: string
  nazov: string
  datum: string
  datum_do: string | null
  cas: string | null
  cas_do: string | null
  cely_den: boolean
  farba: string | null
  poznamka: string | null
  miesto: string | null
  odkaz: string | null
}

export interface KabrixNotifikacia {
  id: number
  nova: boolean
  zdroj?: string | null
  cudzi?: boolean
  partner_id?: number | null
  typ?: string
  nazov: string
  text?: string | null
  odkaz?: string | null
  ikona?: string | null
  cas?: string | null
}

/** What each command answers, by its name: the calls of api.ts and the demonstration's stand-ins
 * are both typed by it, so that neither can expect or give another shape. */
export interface CommandAnswers {
  ai_status: AiStatus
  ai_ollama_spustit: string[]
  ai_ollama_stiahnut: string[]
  ai_run: AiAnswer
  spam_uplatnit_teraz: number
  ai_aktualizacie: AiUpdateReport
  ai_apple_info: AppleInfo
  ai_ram_gb: number
  rules_apply_now: number
  kabrix_notifikacie: KabrixNotifikacia[]
  ai_hladanie: AiFilter
  doplnit_nazvy_priloh: number
  hladaj_filtrom: [MessageSummary[], string]
  hladaj_na_serveri: [MessageSummary[], string]
  kabrix_polozka: KabrixPolozka
  save_attachment: string
  forward_attachments: OutAttachment[]
  send_later: number
  outbox_list: OutboxListRow[]
  outbox_cancel: OutgoingMessage | null
  outbox_message: OutgoingMessage | null
  outbox_send_now: SendAnswer
  outbox_keep_sent: SendAnswer
  snooze: Profile
  snooze_wake: Profile
  list_accounts: Account[]
  guess_servers: ServerGuess
  authserv_default: string
  test_account: boolean
  add_account: Account
  update_account: Account
  delete_account: null
  list_folders: FolderListing
  sync_folder: MessageSummary[]
  cached_headers: MessageSummary[]
  cached_count: { count: number }
  thread_members: MessageSummary[]
  load_older: MessageSummary[]
  get_message: MessageDetail
  thread_body: { html: string | null; text: string | null }
  set_seen: null
  set_flagged: null
  move_message: null
  send_message: SendAnswer
  bulk: number
  empty_folder: number
  sync_all_inboxes: InboxesAnswer
  cached_all: MessageSummary[]
  kabrix_sparovat: Profile
  kabrix_odpojit: Profile
  zabezpecenie_prehlad: SecurityRow[]
  kabrix_stav: KabrixJa
  kabrix_import_podpisy: Profile
  kabrix_import_kontakty: number
  contacts_counts: ContactCounts
  kabrix_google_kontakty_set: Profile
  search_contacts: ContactRow[]
  kabrix_import_ucty: string[]
  kabrix_export_ucty: string
  kabrix_ucty_prehlad: KabrixPlan
  kabrix_zariadenia: KabrixZariadenie[]
  kabrix_zariadenie_zrusit: Profile
  kabrix_set_firmy: FirmsAnswer
  kabrix_posta_odoslat: KabrixPostaOdoslane
  kabrix_posta_ucty_set: Profile
  kabrix_posta_ucty: KabrixPostaUcet[]
  kabrix_posta: KabrixVlakno[]
  kabrix_posta_vlakno: KabrixVlaknoDetail
  kabrix_pouzivam: Profile
  kabrix_priloha: string
  kabrix_posta_zapnut: Profile
  app_version: string
  zoznam_vykresleny: null
  mailto_cakajuce: string[]
  predvoleny_mail_stav: DefaultMail
  predvoleny_mail_nastav: DefaultMail
  reload_fresh: null
  kabrix_uprav_kontakt: number
  kabrix_novy_kontakt: NovyKontaktVysledok
  kabrix_kalendar: KabrixKalendar
  dav_add: Profile
  dav_remove: Profile
  dav_toggle: Profile
  dav_sync_contacts: number
  dav_events: DavEvents
  sync_status: SyncStatus | null
  sync_setup: string
  sync_now: string
  sync_off: null
  sync_delete: null
  accounts_missing_password: string[]
  get_profile: Profile
  profile_odlozeny: string | null
  set_profile: Profile
  haptika: null
}
