// The reader's rules that need no page: addresses, the images notices, and (below) what the
// reply, reply-to-all and forward actions put into the composer.
import type { ComposePreset, OutAttachment } from './compose'
import type { MessageDetail, Profile } from './types'
import { sk_count, sk_plural } from './format'
import { escape_html } from './html_text'

/** The address inside angle brackets, else the whole text; trimmed and lower-cased. For the
 * addresses a reply is written to; never for deciding whom to trust (see sender_address). */
export function address_of(text: string | null | undefined): string {
  const t = text ?? ''
  const m = /<([^>]*)>/.exec(t)
  return (m ? m[1] : t).trim().toLowerCase()
}

/**
 * The sender's address as the back end parsed it, the one its verification judged: the
 * message's `from_email`, else the list row's (parsed the same way when the header was
 * synced). Never read from the From text, whose display name the sender writes: it decides
 * the "Vždy od" list of remote content and the remembered reply choices.
 */
export function sender_address(d: MessageDetail | null | undefined, row?: { from_email?: string } | null): string {
  const parsed = typeof d?.from_email === 'string' ? d.from_email : (row?.from_email ?? '')
  return parsed.trim().toLowerCase()
}

/**
 * Whether the message's From domain vouched for it (the back end's verification: a DMARC pass
 * for that very domain, or an aligned DKIM signature). Every trust a sender earned (the
 * "Vždy od" list, a remembered reply choice) holds only then: anyone can write the address.
 */
export function sender_vouched(d: { readonly [key: string]: unknown } | null | undefined): boolean {
  return (d?.overenie as { overena_domena?: unknown } | undefined)?.overena_domena === true
}

/** Why the reader treats the sender as unknown; empty when its domain vouched for the message. */
export function unvouched_reason(d: { readonly [key: string]: unknown } | null | undefined): string {
  if (sender_vouched(d)) return ''
  const why = (d?.overenie as { dovod_neoverenia?: unknown } | undefined)?.dovod_neoverenia
  return typeof why === 'string' && why.trim() ? why.trim() : 'Nedá sa overiť, že správa naozaj prišla od tohto odosielateľa.'
}

/**
 * The results headers another server wrote (anyone can, naming any server), which the back end
 * never read for trust: one line each for the reader's details.
 */
export function foreign_results(d: { readonly [key: string]: unknown } | null | undefined): string[] {
  const ids = (d?.overenie as { cudzie_servery?: unknown } | undefined)?.cudzie_servery
  if (!Array.isArray(ids)) return []
  return ids.map((id) => `hlavička od cudzieho servera: ${typeof id === 'string' && id.trim() ? id.trim() : '(bez mena)'} — neráta sa`)
}

/** Who sent the message on the From's behalf, when the back end found a differing Sender; else ''. */
export function on_behalf_text(d: MessageDetail | null | undefined): string {
  const by = typeof d?.sender === 'string' ? d.sender.trim() : ''
  const from = sender_address(d)
  return by && by !== from ? `${by} odoslal v mene ${from || 'odosielateľa'}` : ''
}

export const domain_of = (address: string): string => {
  const at = address.lastIndexOf('@')
  return at < 0 ? '' : address.slice(at + 1).toLowerCase()
}

export function blocked_notice(n: number): string {
  return `Obrázky zo siete sú zablokované (${n}). Odosielateľ by z nich videl, že a kedy si správu otvoril, aj tvoju IP adresu.`
}

export function insecure_word(n: number): string {
  return sk_plural(n, 'obrázok', 'obrázky', 'obrázkov')
}

// ---- replies and forwards ------------------------------------------------------------------



/** The organisational part of a domain: two labels, or three under co/com/net/org/gov/ac/edu.xx. */
export function org_domain(domain: string): string {
  const l = domain.toLowerCase().split('.').filter(Boolean)
  if (l.length <= 2) return l.join('.')
  const second = l[l.length - 2]
  if (['co', 'com', 'net', 'org', 'gov', 'ac', 'edu'].includes(second) && /^[a-z]{2}$/.test(l[l.length - 1])) return l.slice(-3).join('.')
  return l.slice(-2).join('.')
}

export type ReplyChoice = { ask: false; target: 'from' | 'reply_to'; stored: boolean } | { ask: true }

export interface ReplyToInfo {
  sender: string
  replyTo: string
  otherDomain: boolean
}

export function reply_to_info(d: MessageDetail): ReplyToInfo {
  const sender = sender_address(d)
  const replyTo = address_of((d.reply_to as string | undefined) ?? '')
  return { sender, replyTo, otherDomain: !!replyTo && org_domain(domain_of(replyTo)) !== org_domain(domain_of(sender)) }
}

export function reply_choice(d: MessageDetail, profile: Profile | null): ReplyChoice {
  const info = reply_to_info(d)
  if (!info.replyTo || info.replyTo === info.sender) return { ask: false, target: 'from', stored: false }
  const stored = sender_vouched(d) ? (profile?.odpoved_na as Record<string, string> | undefined)?.[info.sender] : undefined
  if (stored !== undefined) return { ask: false, target: stored === 'from' ? 'from' : 'reply_to', stored: true }
  return { ask: true }
}

export function body_quote_html(d: MessageDetail): string {
  return d.html ? d.html : `<pre style="white-space:pre-wrap;font-family:inherit">${escape_html(d.text ?? '')}</pre>`
}

export const reply_subject = (s: string) => (/^re:/i.test(s) ? s : 'Re: ' + s)
export const forward_subject = (s: string) => (/^fwd?:/i.test(s) ? s : 'Fwd: ' + s)

/** The local date and time of a message in Slovak, or its date text as given when unreadable. */
function local_when(date: string): string {
  const t = new Date(date)
  return Number.isNaN(t.getTime()) ? date : t.toLocaleString('sk-SK')
}

/**
 * The line above a reply's quote: who wrote it and when. In the plain-text part the quote
 * below it is marked with "> " (the sending side turns a blockquote into such lines).
 */
export function reply_attribution(d: MessageDetail): string {
  const when = local_when(d.date)
  return (when ? `Dňa ${when} ` : '') + `${d.from || 'odosielateľ'} napísal(a):`
}

export function reply_preset(d: MessageDetail, target: 'from' | 'reply_to', stored: boolean): ComposePreset {
  const info = reply_to_info(d)
  const to = target === 'from' ? d.from : ((d.reply_to as string) ?? '')
  const preset: ComposePreset = {
    to,
    subject: reply_subject(d.subject ?? ''),
    quote:
      '<br><br><div style="color:#555">' + escape_html(reply_attribution(d)) + '</div>' +
      '<blockquote style="border-left:2px solid #ccc;margin:0;padding-left:10px;color:#555">' + body_quote_html(d) + '</blockquote>',
    inReplyTo: d.message_id,
    references: typeof d.references === 'string' ? d.references : '',
  }
  if (stored && target === 'reply_to' && info.otherDomain) preset.odpovedInam = { replyTo: to, from: d.from }
  return preset
}

const split_list = (t: string) =>
  (t ?? '')
    .split(/[,;]/)
    .map((x) => x.trim())
    .filter(Boolean)

/** The reply-to-all lists, without the user's own addresses and without repeats. */
export function reply_all_lists(d: MessageDetail, own: string[]): { to: string[]; cc: string[] } {
  const mine = new Set(own.map((a) => a.toLowerCase()))
  const seen = new Set<string>()
  const take = (list: string[]) =>
    list.filter((e) => {
      const a = address_of(e)
      if (mine.has(a) || seen.has(a)) return false
      seen.add(a)
      return true
    })
  const to = take([d.from, ...split_list(d.to)])
  const cc = take(split_list(d.cc))
  return { to, cc }
}

export function reply_all_preset(base: ComposePreset, d: MessageDetail, lists: { to: string[]; cc: string[] }): ComposePreset {
  const chosen = address_of(base.to)
  const sender = address_of(d.from)
  const rest = lists.to.filter((e) => ![chosen, sender].includes(address_of(e)))
  return { ...base, to: [base.to ?? '', ...rest].filter(Boolean).join(', '), cc: lists.cc.join(', ') }
}

export function forward_preset(d: MessageDetail, attachments: OutAttachment[]): ComposePreset {
  const when = local_when(d.date)
  const head =
    '---------- Preposlaná správa ----------<br>Od: ' + escape_html(d.from) + '<br>Dátum: ' + escape_html(when) + '<br>Predmet: ' + escape_html(d.subject ?? '') + '<br>Komu: ' + escape_html(d.to ?? '')
  return {
    to: '',
    subject: forward_subject(d.subject ?? ''),
    quote: '<br><br><div style="color:#555;font-size:13px;margin-bottom:8px">' + head + '</div>' + body_quote_html(d),
    inReplyTo: '',
    attachments,
  }
}

/** "{n} správa sa zmaže" and its plural forms, for deleting for good. */
export function delete_count_text(n: number): string {
  const head = `${sk_count(n, 'správa', 'správy', 'správ')} ${sk_plural(n, 'sa zmaže', 'sa zmažú', 'sa zmaže')}`
  return head + ' zo servera bez možnosti obnovy.'
}

export interface SpamRule {
  id: string
  druh: string
  hodnota: string
  ucet: string
  vytvorene: string
}

/** A copy of the profile with the spam rule for the value replaced (word rules stay). */
export function with_spam_rule(p: Profile, druh: 'blok' | 'povol', value: string, id: string, now: Date): Profile {
  const hodnota = value.trim().toLowerCase()
  const spam = { ...((p.spam as Record<string, unknown>) ?? {}) }
  const rules = ((spam.pravidla as SpamRule[]) ?? []).filter((r) => r.druh === 'slovo' || r.hodnota !== hodnota)
  rules.push({ id, druh, hodnota, ucet: '', vytvorene: now.toISOString() })
  spam.pravidla = rules
  return { ...p, spam }
}

/** Whether one of the contacts has exactly this address (without regard to case). */
export function address_known(contacts: readonly { email: string }[], address: string): boolean {
  const a = address.trim().toLowerCase()
  return contacts.some((c) => (c.email ?? '').trim().toLowerCase() === a)
}
