// The companion platform's mailboxes as the window shows them: thread rows, the open thread,
// replies and new messages sent through the platform from the mailbox the view shows.

import { initials, message_count } from './format'
import { body_quote_html, reply_subject } from './reader'
import type { ComposePreset } from './compose'
import type { Account, KabrixPostaUcet, MessageDetail } from './types'

export interface KabrixVlakno {
  id: number
  ucet_id?: number
  predmet: string
  od_email: string
  od_meno: string
  komu: string
  datum: string
  uryvok?: string
  pocet: number
  precitane: boolean
  hviezdicka?: boolean
  prilohy: boolean
  smer: string
}

export interface KabrixPriloha {
  nazov: string
  url: string | null
  velkost?: number | null
}

export interface KabrixSprava {
  id: number
  smer: string
  od_meno: string
  od_email: string
  komu: string
  kopia: string
  datum: string
  html: string | null
  text: string | null
  message_id: string
  prilohy: KabrixPriloha[]
}

export interface KabrixVlaknoDetail {
  id: number
  predmet: string
  ucet_id?: number | null
  hviezdicka?: boolean
  spravy: KabrixSprava[]
}

export const OUTBOUND = 'outbound'

/**
 * A platform time: a blank between date and time becomes "T", and a time without a zone is
 * read as UTC. A time that already carries an offset keeps it.
 */
export function platform_time(text: string): Date {
  let t = (text ?? '').trim().replace(' ', 'T')
  if (!t.endsWith('Z') && !/[+-]\d\d:?\d\d$/.test(t.slice(10))) t += 'Z'
  return new Date(t)
}

/** Short date and short time in the Slovak locale; an unreadable time is shown as it came. */
export function mail_date(text: string): string {
  const d = platform_time(text)
  return isNaN(d.getTime()) ? text ?? '' : d.toLocaleString('sk-SK', { dateStyle: 'short', timeStyle: 'short' })
}

/** "{n} správa" / "správy" (2–4) / "správ". */
export const count_text = message_count

export function thread_row(v: KabrixVlakno, box: KabrixPostaUcet | undefined) {
  const who = v.smer === OUTBOUND ? `Komu: ${v.komu}` : v.od_meno || v.od_email
  return {
    initials: initials(v.od_meno, v.od_email),
    who,
    count: v.pocet > 1 ? v.pocet : 0,
    subject: v.predmet,
    chip: `Kabrix · ${box?.nazov ?? ''}` + (v.prilohy ? ' · príloha' : ''),
    date: mail_date(v.datum),
    unread: !v.precitane,
  }
}

export function attachment_title(p: KabrixPriloha): string {
  return p.velkost ? `${Math.round(p.velkost / 1024)} kB · stiahnuť a otvoriť` : 'stiahnuť a otvoriť'
}

/** The message a reply answers: the last one that came in, else the last one. */
export function reply_target(d: KabrixVlaknoDetail): KabrixSprava | null {
  const inbound = d.spravy.filter((s) => s.smer !== OUTBOUND)
  return inbound[inbound.length - 1] ?? d.spravy[d.spravy.length - 1] ?? null
}

export function reply_preset(d: KabrixVlaknoDetail, box: KabrixPostaUcet): ComposePreset | null {
  const m = reply_target(d)
  if (!m) return null
  const quoted = body_quote_html({ html: m.html, text: m.text } as MessageDetail)
  return {
    to: m.od_meno ? `${m.od_meno} <${m.od_email}>` : m.od_email,
    subject: reply_subject(d.predmet ?? ''),
    quote: '<br><br><blockquote style="border-left:2px solid #ccc;margin:0;padding-left:10px;color:#555">' + quoted + '</blockquote>',
    inReplyTo: m.message_id,
    kabrix: { ucetId: d.ucet_id ?? 0, vlaknoId: d.id, email: box.email },
  }
}

/** "Nová správa" in a companion mailbox: a new thread of the mailbox the view shows. */
export function new_message_preset(box: KabrixPostaUcet): ComposePreset {
  return { to: '', subject: '', quote: '', inReplyTo: '', kabrix: { ucetId: box.id, vlaknoId: null, email: box.email } }
}

/** The composer's sending account for a companion preset. */
export function companion_account(k: NonNullable<ComposePreset['kabrix']>): Account {
  return {
    id: `kabrix:${k.ucetId}`, name: k.email, email: k.email, username: k.email,
    imap_host: '', imap_port: 0, imap_security: 'tls', smtp_host: '', smtp_port: 0, smtp_security: 'tls',
    color: '#1E3A6E', created_at: '', auth: 'heslo',
  }
}

/**
 * The mailbox "Otvoriť Kabrix poštu" opens: a notification does not name its mailbox, so the
 * first one the sidebar lists; null when none is listed (the button is then disabled), so the
 * thread list is never asked for without a mailbox.
 */
export const mailbox_for_notification = (boxes: KabrixPostaUcet[]): KabrixPostaUcet | null => boxes[0] ?? null

/** The mailboxes the sidebar lists: all, or only the chosen ids when some are chosen. */
export function shown_mailboxes(all: KabrixPostaUcet[], chosen: unknown): KabrixPostaUcet[] {
  const ids = Array.isArray(chosen) ? (chosen as number[]) : []
  return ids.length > 0 ? all.filter((b) => ids.includes(b.id)) : all
}

export const thread_blocked_notice = (n: number) =>
  `Obrázky zo siete sú zablokované (${n}). Odosielateľ by z nich videl, že a kedy si správu otvoril.`
