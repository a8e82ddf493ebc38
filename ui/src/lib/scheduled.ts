// Turning a message taken back from the outbox into what the composer opens with, so that an
// edit loses nothing: recipients, attachments, the read-receipt wish and the inline images
// (their cid: references go back to data: addresses, which the composer turns into parts again).
// The entry itself stays planned, at its time, while it is edited: "Zahodiť" leaves it as it
// was, and only planning or sending the edited message takes it out of the queue.

import { api } from './api'
import type { ComposePreset, InlineImage, OutAttachment } from './compose'
import { decide } from './error_kinds'
import { local_time_input } from './format'
import { error_text } from './invoke'
import type { OutgoingMessage } from './types'

/** The outbox entry an edited message replaces. */
export type ReplacedEntry = NonNullable<ComposePreset['replaces']>

const list = (xs: unknown): string => (Array.isArray(xs) ? xs.filter((x) => typeof x === 'string').join(', ') : '')
const text = (x: unknown): string => (typeof x === 'string' ? x : '')

function valid<T extends object>(xs: unknown, keys: (keyof T)[]): T[] {
  if (!Array.isArray(xs)) return []
  return xs.filter((x): x is T => !!x && typeof x === 'object' && keys.every((k) => typeof (x as T)[k] === 'string'))
}

export function restore_inline_images(html: string, images: InlineImage[]): string {
  let out = html
  for (const img of images) {
    const ref = `cid:${img.cid}`
    out = out.split(ref).join(`data:${img.mime};base64,${img.data}`)
  }
  return out
}

export function outgoing_preset(m: OutgoingMessage, replaces?: ReplacedEntry): ComposePreset {
  const images = valid<InlineImage>(m.inline_images, ['cid', 'mime', 'data'])
  return {
    to: list(m.to),
    cc: list(m.cc),
    bcc: list(m.bcc),
    subject: text(m.subject),
    quote: '',
    inReplyTo: text(m.in_reply_to),
    references: text(m.references),
    draft: restore_inline_images(text(m.html), images),
    attachments: valid<OutAttachment>(m.attachments, ['name', 'mime', 'data']),
    readReceipt: m.read_receipt === true,
    noSig: true,
    ...(replaces ? { replaces } : {}),
  }
}

/** The entry's time as the plan picker holds it (local time), none for a time that does not read. */
export function plan_input(sendAt: string): string | null {
  const d = new Date(sendAt)
  if (Number.isNaN(d.getTime())) return null
  return local_time_input(d)
}

/**
 * Takes the original entry out of the queue just before its edit is planned or sent, so that
 * one message never goes twice. Answers what stops the edit from going, or null.
 */
export async function take_back_original(entry: ReplacedEntry): Promise<string | null> {
  try {
    await api.outboxCancel(entry.id)
    return null
  } catch (e) {
    const why = error_text(e)
    // Gone from the queue already (sent meanwhile, or taken out by another window).
    if (decide(e) === 'gone')
      return 'Pôvodná naplánovaná správa už vo fronte nie je (možno sa medzitým odoslala). Skontroluj Odoslané; ďalšie stlačenie pošle úpravu ako novú správu.'
    return `Pôvodná naplánovaná správa sa nedala zrušiť: ${why}`
  }
}
