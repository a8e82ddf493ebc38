// What the back-end commands answer that no other module of the front end already names: the
// assistant's state and update report, the companion platform's answers and the default mail
// application. Each shape follows the command's answer as the back end writes it.

import type { AppleInfo } from './settings_ai'
import type { CalEvent } from './calendar_load'
import type { Account, Profile } from './types'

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
