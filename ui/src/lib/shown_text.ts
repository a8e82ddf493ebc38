// The text of a link as the user sees it, which is what the link check compares with where the
// link goes. The page's own text is not enough: style can hide part of it (display, visibility,
// opacity, size, colour, clipping, position), write text of its own (::before and ::after, if
// the neutraliser ever let one through), or turn it around (a right-to-left override, by
// control character or by CSS), and letters can be compatibility forms (fullwidth "ｂ", "．")
// or invisible (zero-width characters, soft hyphens). The same code runs in both engines.
import { hidden_reason } from './hidden_text'

const FORMAT = /\p{Cf}/gu
const RLO = '\u202e'
const LRO = '\u202d'
const PDF = '\u202c'

/** Each right-to-left override run (to its closing mark or the end) in the order it is shown. */
function overrides_applied(text: string): string {
  if (!text.includes(RLO)) return text
  let out = ''
  let i = 0
  while (i < text.length) {
    const at = text.indexOf(RLO, i)
    if (at < 0) {
      out += text.slice(i)
      break
    }
    out += text.slice(i, at)
    let end = text.indexOf(PDF, at + 1)
    if (end < 0) end = text.length
    out += [...text.slice(at + 1, end).replaceAll(LRO, '')].reverse().join('')
    i = end + 1
  }
  return out
}

/** Text in the form it reads: overrides applied, NFKC, without format characters, blanks collapsed. */
export function as_read(text: string): string {
  return overrides_applied(text).normalize('NFKC').replace(FORMAT, '').replace(/\s+/g, ' ').trim()
}

function css_strings(value: string): string[] {
  const out: string[] = []
  for (const m of value.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g)) {
    out.push((m[1] ?? m[2] ?? '').replace(/\\([0-9a-fA-F]{1,6})\s?/g, (_, h) => String.fromCodePoint(parseInt(h, 16))).replace(/\\(.)/g, '$1'))
  }
  return out
}

/** The text a pseudo-element writes into the page: its strings and the attributes it names. */
function generated(el: Element, pseudo: '::before' | '::after', win: Window): string {
  const content = win.getComputedStyle(el, pseudo).content
  if (!content || content === 'none' || content === 'normal') return ''
  let text = css_strings(content).join('')
  for (const m of content.matchAll(/attr\(\s*([\w-]+)/g)) text += el.getAttribute(m[1]) ?? ''
  return text
}

function overridden_rtl(el: Element, win: Window): boolean {
  const cs = win.getComputedStyle(el)
  return cs.direction === 'rtl' && /override/.test(cs.unicodeBidi)
}

const TEXT = 3
const ELEMENT = 1
type Item = Node | string | 'open' | 'close'
const reversed = (s: string) => [...s].reverse().join('')

/**
 * The link's text as shown. Without layout (a document that is not rendered) style cannot be
 * judged, and the text is the written one in the form it reads.
 */
export function shown_text(link: Element): string {
  const doc = link.ownerDocument
  const win = doc.defaultView
  const inner = doc.body ?? doc.documentElement
  if (!win || !inner || doc.documentElement.getClientRects().length === 0) return as_read(link.textContent ?? '')
  let out = ''
  const opened: number[] = []
  // An explicit stack: the text of a deeply nested link is read without recursion. An element
  // whose style overrides the order right to left shows its whole content turned around.
  const stack: Item[] = [link]
  while (stack.length) {
    const n = stack.pop()!
    if (n === 'open') {
      opened.push(out.length)
    } else if (n === 'close') {
      const at = opened.pop() ?? 0
      out = out.slice(0, at) + reversed(out.slice(at))
    } else if (typeof n === 'string') {
      out += n
    } else if (n.nodeType === TEXT) {
      const text = n.nodeValue ?? ''
      if (!text.trim() || !hidden_reason(n as Text, inner, win)) out += text
    } else if (n.nodeType === ELEMENT) {
      const el = n as Element
      if (el.localName === 'style' || el.localName === 'script' || el.localName === 'template') continue
      const rtl = overridden_rtl(el, win)
      if (rtl) stack.push('close')
      stack.push(generated(el, '::after', win))
      for (let c = el.lastChild; c; c = c.previousSibling) stack.push(c)
      stack.push(generated(el, '::before', win))
      if (rtl) stack.push('open')
    }
  }
  return as_read(out)
}
