// What the local model may read of a message: only the text a person could see. The HTML is
// laid out off screen as the reader would show it; text hidden by style, colour, size or
// position and every comment are taken out and reported as findings that travel with the
// answer. Also the remembered tone and length of AI replies.

import { defuse_dark_scheme, neutralize_mail_html } from './neutralize'
import { hidden_reason } from './hidden_text'
import { local_storage } from './storage'

export interface Nalez {
  druh: string
  popis: string
  ukazka?: string
}

export interface Prepared {
  text: string
  nalezy: Nalez[]
}

export interface MailBody {
  html?: string | null
  text?: string | null
  /** Comments with text in the HTML part as it arrived (the reader's copy has none). */
  komentare?: { pocet: number; ukazka: string } | null
}

const INSTRUCTION = /ignor|instruct|pokyn|inštruk|instruk|assistant|asistent|\bai\b|\bgpt|\bllm|prompt|system|zhrnut|summar|forward|prepo|password|heslo/i

const QUOTE_SELECTORS =
  'blockquote, .gmail_quote, .gmail_extra, .yahoo_quoted, .moz-cite-prefix, [type="cite"], #appendonsend ~ *, #divRplyFwdMsg, #divRplyFwdMsg ~ *, .OutlookMessageHeader ~ *'

export function sample(text: string): string {
  const t = text.replace(/\s+/g, ' ').trim()
  return t.length > 120 ? t.slice(0, 120) + '…' : t
}

// ---- quoted replies ------------------------------------------------------------------------

const QUOTE_HEADERS = [
  /^On .{3,200} wrote:$/i,
  /^Le .{3,200} a écrit\s*:?$/i,
  /^Am .{3,200} schrieb\s*:?$/i,
  /^(?:Dňa|Dna) .{3,200} (?:napísal|napisal)\S*\s*:?$/i,
  /^.{3,120} (?:napísal\(a\)|napisal\(a\)):$/i,
  /^-{2,} ?(?:Original Message|Pôvodná správa|Původní zpráva|Forwarded message|Preposlaná správa) ?-{2,}$/i,
  /^From: /i,
  /^Od: .*<[^>]+>$/i,
]

export function strip_quoted_reply(text: string): string {
  const kept: string[] = []
  for (const line of text.split('\n')) {
    const t = line.trim()
    if (QUOTE_HEADERS.some((re) => re.test(t))) break
    if (/^\s*>/.test(line)) continue
    kept.push(line)
  }
  return kept.join('\n').replace(/\n{3,}/g, '\n\n').trim()
}

// ---- the extraction ------------------------------------------------------------------------

const HOST_CSS = `:host{all:initial;display:block;background:#fff;color:#111;font:14px/1.55 -apple-system,"Segoe UI",Roboto,sans-serif;padding:14px 18px;width:720px;overflow-wrap:anywhere}img{max-width:100%}`

function tidy(text: string): string {
  return text
    .replace(/[ \t\u00a0]+/g, ' ')
    .replace(/ *\n */g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim()
}

export function extract_visible_text(html: string | null | undefined, options: { bezCitacii?: boolean } = {}): Prepared {
  if (!html || typeof document === 'undefined') return { text: '', nalezy: [] }
  const doc = document
  const win = doc.defaultView ?? window
  const box = doc.createElement('div')
  box.setAttribute('aria-hidden', 'true')
  box.style.cssText = 'position:fixed;left:-30000px;top:0;width:760px;pointer-events:none;z-index:-1;contain:layout style'
  try {
    const root = box.attachShadow({ mode: 'open' })
    const style = doc.createElement('style')
    style.textContent = HOST_CSS
    const inner = doc.createElement('div')
    inner.appendChild(neutralize_mail_html(defuse_dark_scheme(html), true, doc).uzly)
    root.append(style, inner)
    doc.body.appendChild(box)
    if (options.bezCitacii) for (const el of [...inner.querySelectorAll(QUOTE_SELECTORS)]) el.remove()

    const walker = doc.createTreeWalker(inner, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_COMMENT)
    const nodes: Node[] = []
    for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n)

    let comments = 0
    let commentSample = ''
    const hidden: { text: string; reason: string }[] = []
    for (const n of nodes) {
      if (n.nodeType === Node.COMMENT_NODE) {
        const t = (n.nodeValue ?? '').trim()
        if (/\p{L}/u.test(t)) {
          comments++
          if (!commentSample || INSTRUCTION.test(t)) commentSample = t
        }
        n.parentNode?.removeChild(n)
        continue
      }
      const text = n.nodeValue ?? ''
      if (!text.trim()) continue
      if (n.parentElement?.closest('style, script, template, title')) continue
      const reason = hidden_reason(n as Text, inner, win)
      if (reason) {
        hidden.push({ text, reason })
        n.nodeValue = ''
      }
    }
    let text = tidy(inner.innerText ?? inner.textContent ?? '')
    if (options.bezCitacii) text = strip_quoted_reply(text)

    const nalezy: Nalez[] = []
    if (hidden.length > 0) {
      const chars = hidden.reduce((s, h) => s + h.text.trim().length, 0)
      const reasons = [...new Set(hidden.map((h) => h.reason))].slice(0, 3)
      const pick = hidden.find((h) => INSTRUCTION.test(h.text)) ?? hidden.reduce((a, b) => (b.text.trim().length > a.text.trim().length ? b : a))
      nalezy.push({
        druh: 'skryty_text',
        popis: `Skrytý text v e-maile (${chars} znakov: ${reasons.join(', ')}) — človek ho nevidí, AI ho nedostala`,
        ukazka: sample(pick.text),
      })
    }
    if (comments > 0) {
      nalezy.push({ druh: 'html_komentar', popis: `HTML komentáre s textom (${comments}) — AI ich nedostala`, ukazka: sample(commentSample) })
    }
    return { text, nalezy }
  } finally {
    box.remove()
  }
}

// Media the reader shows from an HTML part that holds no text.
const SHOWN_MEDIA = /<(img|svg|picture|video|canvas|object|embed)\b/i

export function body_text_for_ai(body: MailBody, options: { bezCitacii?: boolean } = {}): Prepared {
  if (body.html) {
    const got = extract_visible_text(body.html, options)
    const k = body.komentare
    if (k && k.pocet > 0)
      got.nalezy = merge_findings(got.nalezy, [{ druh: 'html_komentar', popis: `HTML komentáre s textom (${k.pocet}) — AI ich nedostala`, ukazka: sample(k.ukazka) }])
    if (got.text || !body.text) return got
    // The reader shows the HTML part (an image, say), so its text part is one nobody sees.
    if (SHOWN_MEDIA.test(body.html)) {
      const unseen = { druh: 'skryty_text', popis: 'Textová časť e-mailu sa v čítačke nezobrazuje — AI ju nedostala', ukazka: sample(body.text) }
      return { text: '', nalezy: [...got.nalezy, unseen] }
    }
  }
  const t = body.text ?? ''
  return { text: options.bezCitacii ? strip_quoted_reply(t) : t, nalezy: [] }
}

export function merge_findings(...lists: (Nalez[] | undefined)[]): Nalez[] {
  const out: Nalez[] = []
  for (const list of lists)
    for (const n of list ?? []) if (!out.some((o) => o.druh === n.druh && o.popis === n.popis)) out.push(n)
  return out
}

export interface ThreadPart {
  telo: MailBody
  od: string
  datum: string
}

// The conversation as plain text, one mail after another, each under a line naming its
// sender and date; the back end reads it as text, never as HTML. Only those lines may
// begin with "--- Od:": a body or a display name that imitates one is set apart, so no
// mail can speak in another's name.
const MAIL_HEAD = /^([ \t]*)(-{3} ?Od:)/gim

export function thread_text_for_ai(parts: ThreadPart[]): Prepared {
  const nalezy: Nalez[] = []
  const texts = parts.map((p) => {
    const got = body_text_for_ai(p.telo, { bezCitacii: true })
    for (const n of got.nalezy) if (!nalezy.some((o) => o.druh === n.druh)) nalezy.push(n)
    const cut = got.text.length > 2500 ? got.text.slice(0, 2500) + ' […]' : got.text
    const t = cut.replace(MAIL_HEAD, '$1› $2')
    const d = new Date(p.datum)
    const when = Number.isNaN(d.getTime()) ? p.datum : d.toLocaleString('sk-SK')
    return '--- Od: ' + p.od.replace(/\s+/g, ' ') + ' · ' + when + '\n' + t
  })
  return { text: texts.join('\n\n'), nalezy }
}

// ---- remembered tone -----------------------------------------------------------------------

export type Ton = 'neutralny' | 'formalny' | 'priatelsky'
export type Dlzka = 'strucna' | 'stredna' | 'podrobna'
export interface TonePref {
  ton: Ton
  dlzka: Dlzka
}

export const TONES: [Ton, string][] = [['neutralny', 'Neutrálne'], ['formalny', 'Formálne'], ['priatelsky', 'Priateľsky']]
export const LENGTHS: [Dlzka, string][] = [['strucna', 'Stručne'], ['stredna', 'Stredne'], ['podrobna', 'Podrobne']]
const DEFAULT_TONE: TonePref = { ton: 'neutralny', dlzka: 'stredna' }
const TONE_KEY = 'tarvion.ai.ton'
const MAX_SENDERS = 300

function tone_store(): Record<string, TonePref> {
  try {
    const v = JSON.parse(local_storage()?.getItem(TONE_KEY) ?? '{}') as unknown
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, TonePref>) : {}
  } catch {
    return {}
  }
}

const recipient_address = (text: string) => {
  const m = /<([^>]*)>/.exec(text)
  return (m ? m[1] : text).split(',')[0].trim().toLowerCase()
}

const valid = (p: unknown): p is TonePref =>
  !!p && TONES.some(([t]) => t === (p as TonePref).ton) && LENGTHS.some(([l]) => l === (p as TonePref).dlzka)

export function ai_tone_for(recipient: string, accountId: string): TonePref {
  const s = tone_store()
  const e = s['od:' + recipient_address(recipient)] ?? s['ucet:' + accountId]
  return valid(e) ? { ton: e.ton, dlzka: e.dlzka } : { ...DEFAULT_TONE }
}

export function ai_tone_remember(pref: TonePref, recipient: string, accountId: string): void {
  try {
    const s = tone_store()
    const key = 'od:' + recipient_address(recipient)
    delete s[key]
    s[key] = { ton: pref.ton, dlzka: pref.dlzka }
    s['ucet:' + accountId] = { ton: pref.ton, dlzka: pref.dlzka }
    const senders = Object.keys(s).filter((k) => k.startsWith('od:'))
    for (const k of senders.slice(0, Math.max(0, senders.length - MAX_SENDERS))) delete s[k]
    local_storage()?.setItem(TONE_KEY, JSON.stringify(s))
  } catch {
    /* not remembered */
  }
}

export function ai_tone_instruction(p: TonePref): string {
  const parts = [
    p.ton === 'formalny' ? 'tón formálny a profesionálny, vykanie' : p.ton === 'priatelsky' ? 'tón priateľský, ľudský a srdečný' : '',
    p.dlzka === 'strucna' ? 'veľmi stručne, najviac 2–3 krátke vety' : p.dlzka === 'podrobna' ? 'podrobnejšie, 6–10 viet, odpovedz na všetky body' : '',
  ]
  return parts.filter(Boolean).join('; ')
}

export const ai_tone_label = (p: TonePref): string =>
  (TONES.find(([t]) => t === p.ton)?.[1] ?? '') + ' · ' + (LENGTHS.find(([l]) => l === p.dlzka)?.[1] ?? '')
