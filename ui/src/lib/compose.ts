// The composer's rules: the preset it starts from, which signature it picks, how the body, the
// signature and the quote become one HTML with inline images as content ids, the attachment
// limit, and the texts that depend on the message.

import { parse_address_list } from './address'
import { format_size } from './format'
import type { Account, Profile } from './types'

export interface OutAttachment {
  name: string
  mime: string
  data: string
}

export interface InlineImage {
  cid: string
  mime: string
  data: string
}

export interface ComposePreset {
  to?: string
  cc?: string
  bcc?: string
  subject?: string
  draft?: string
  quote?: string
  inReplyTo?: string
  /** The answered message's chain (its References, else its In-Reply-To). */
  references?: string
  attachments?: OutAttachment[]
  readReceipt?: boolean
  noSig?: boolean
  kabrix?: { ucetId: number; vlaknoId: number | null; email: string }
  zAi?: unknown
  odpovedInam?: { from: string; replyTo: string }
  /** A planned message taken into the composer: its outbox entry stays until this one is planned or sent. */
  replaces?: { id: number; sendAt: string }
}

export interface Outgoing {
  to: string[]
  cc: string[]
  bcc: string[]
  read_receipt: boolean
  subject: string
  html: string
  text: string
  in_reply_to: string
  references: string
  inline_images: InlineImage[]
  attachments: OutAttachment[]
  [key: string]: unknown
}

export interface Signature {
  id: string
  name: string
  html: string
  default_for?: string[]
}

export const ATTACHMENT_LIMIT = 26214400

export const signatures_of = (p: Profile | null): Signature[] => (Array.isArray(p?.signatures) ? (p!.signatures as Signature[]) : [])

function group_key(p: Profile | null, account: Account): string {
  const g = p?.account_groups?.[account.email.toLowerCase()]
  return g ? 'grp:' + g : ''
}

/** The signature a sending account calls for, or null; with fallback the profile's first one. */
export function signature_for(p: Profile | null, account: Account, fallback: boolean): string | null {
  const sigs = signatures_of(p)
  const own = sigs.find((s) => s.default_for?.includes(account.id))
  if (own) return own.id
  const key = group_key(p, account)
  if (key) {
    const grp = sigs.find((s) => s.default_for?.includes(key))
    if (grp) return grp.id
  }
  return fallback ? sigs[0]?.id ?? null : null
}

export const initial_signature = (p: Profile | null, account: Account, preset: ComposePreset): string =>
  preset.noSig ? '' : signature_for(p, account, true) ?? ''

const DATA_IMAGE = /(<img\b[^>]*?\bsrc\s*=\s*)(["'])data:(image\/[a-z+.-]+);base64,([^"']*)\2/gi

export function assemble_outgoing_html(body: string, signature: string | null, quote: string, now = Date.now()): { html: string; inline_images: InlineImage[] } {
  const inline_images: InlineImage[] = []
  const withCids = body.replace(DATA_IMAGE, (_m, pre: string, q: string, mime: string, data: string) => {
    const cid = `img${inline_images.length + 1}.${now}@tarvion`
    inline_images.push({ cid, mime: mime.toLowerCase(), data })
    return `${pre}${q}cid:${cid}${q}`
  })
  let html = `<div style="font-family:-apple-system,'Segoe UI',Helvetica,Arial,sans-serif;font-size:15px;line-height:1.55;color:#111">` + withCids
  if (signature !== null)
    html += `<div style="margin-top:28px;padding-top:12px;border-top:1px solid #e5e7eb;color:#111">${signature}</div>`
  if (quote) html += `<div style="margin-top:24px">${quote}</div>`
  return { html: html + '</div>', inline_images }
}

export function build_outgoing(f: {
  to: string; cc: string; bcc: string; subject: string; body: string; signature: string | null; quote: string
  read_receipt: boolean; in_reply_to: string; references?: string; attachments: OutAttachment[]
}, now = Date.now()): Outgoing {
  const { html, inline_images } = assemble_outgoing_html(f.body, f.signature, f.quote, now)
  return {
    to: parse_address_list(f.to),
    cc: parse_address_list(f.cc),
    bcc: parse_address_list(f.bcc),
    read_receipt: f.read_receipt,
    subject: f.subject,
    html,
    text: '',
    in_reply_to: f.in_reply_to,
    references: f.in_reply_to ? f.references ?? '' : '',
    inline_images,
    attachments: f.attachments,
  }
}

/** Why the sent message has no copy in the sent folder, or empty. */
export const sent_copy_problem = (a: unknown): string => {
  const why = a && typeof a === 'object' ? (a as { kopia_chyba?: unknown }).kopia_chyba : undefined
  return typeof why === 'string' ? why : ''
}

/**
 * What the user should hear of a send that did not simply succeed: the copy that could not be
 * stored, or that nobody knows whether the message went (it then waits in "Naplánované").
 */
export const send_answer_news = (a: unknown): string => {
  const maybe = a && typeof a === 'object' ? (a as { mozno_odoslana?: unknown }).mozno_odoslana : undefined
  if (typeof maybe === 'string')
    return `Správa možno odoslaná: ${maybe.trim().replace(/[.\s]+$/, '')}. Nájdeš ju v Naplánovaných, kde rozhodneš, čo s ňou.`
  return sent_copy_problem(a)
}

export const attachment_size = (a: OutAttachment): number => Math.floor((a.data.length * 3) / 4)

/** The pill's size: bytes under 1 kB (never "0 kB" for a small file), kB and MB above, as the reader shows them. */
export const attachment_size_text = (a: OutAttachment): string => format_size(attachment_size(a))

/** Whether a file of this size still fits beside what is attached. */
export const fits = (attached: OutAttachment[], size: number): boolean =>
  attached.reduce((s, a) => s + attachment_size(a), 0) + size <= ATTACHMENT_LIMIT

/**
 * Whether the account's IMAP host files a sent message in Sent itself (Google's hosts, as
 * the back end decides it: by the domain, not by "gmail" anywhere in the name).
 */
export const files_its_own_sent_copy = (imapHost: string): boolean => /(^|\.)(gmail|googlemail)\.com\.?$/i.test(imapHost.trim())

export function compose_title(p: ComposePreset): string {
  if (p.replaces) return 'Úprava naplánovanej správy'
  if (p.inReplyTo) return 'Odpoveď'
  if ((p.attachments && p.attachments.length > 0) || /^fwd?:/i.test(p.subject ?? '')) return 'Preposlanie'
  return 'Nová správa'
}

/** Discarding needs a second press once something was written. */
export const needs_discard_confirm = (body: string, subject: string, to: string, preset: ComposePreset): boolean =>
  body.replace(/<[^>]*>/g, '').trim().length > 0 || subject.trim() !== '' || (to.trim() !== '' && !preset.to)

export const can_send = (to: string, subject: string, sending: boolean): boolean => !sending && to.trim() !== '' && subject.trim() !== ''

export const account_label = (a: Account): string => (!a.name || a.name === a.email ? a.email : a.name + ' · ' + a.email)

