// Turning a message taken back from the outbox into what the composer opens with, so that an
// edit loses nothing: recipients, attachments, the read-receipt wish and the inline images
// (their cid: references go back to data: addresses, which the composer turns into parts again).

import type { ComposePreset, InlineImage, OutAttachment } from './compose'
import type { OutgoingMessage } from './types'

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

export function outgoing_preset(m: OutgoingMessage): ComposePreset {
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
  }
}
