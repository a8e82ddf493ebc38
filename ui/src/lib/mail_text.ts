// A plain-text message as HTML: everything escaped, only web and e-mail addresses become links
// (which the link guard then catches like any other).

import { escape_html } from './html_text'

const MATCH =
  /\b(?:https?:\/\/[^\s<>"']+|www\.[^\s<>"']*\.[^\s<>"']+|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})/g
const TRAILING = new Set(['.', ',', ';', ':', '!', '?', "'", '"', '»', '“', ')', ']'])

const count = (s: string, c: string) => s.split(c).length - 1

/** Cuts the punctuation that ends a sentence, keeping a closing parenthesis that pairs. */
export function trim_match(m: string): string {
  let s = m
  while (s.length > 0) {
    const last = s[s.length - 1]
    if (!TRAILING.has(last)) break
    if (last === ')' && count(s, '(') >= count(s, ')')) break
    s = s.slice(0, -1)
  }
  return s
}

export function text_to_html(text: string): string {
  let out = ''
  let at = 0
  for (const m of text.matchAll(MATCH)) {
    const start = m.index ?? 0
    const raw = trim_match(m[0])
    if (!raw) continue
    const isMail = !/^(?:https?:\/\/|www\.)/i.test(raw) && raw.includes('@')
    if (isMail && !/^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/.test(raw)) continue
    if (/^www\./i.test(raw) && !/^www\.[^\s<>"']*\./i.test(raw)) continue
    const href = isMail ? 'mailto:' + raw : /^www\./i.test(raw) ? 'https://' + raw : raw
    out += escape_html(text.slice(at, start)) + '<a href="' + escape_html(href) + '">' + escape_html(raw) + '</a>'
    at = start + raw.length
  }
  return out + escape_html(text.slice(at))
}
