// Received HTML made inert before it is shown: parsed in a detached document (nothing runs),
// its style sheets rewritten so that none can leave the shadow root or fetch anything, and,
// while remote content is blocked, every remote image, background, font and source removed and
// counted. The back end has already cleaned the HTML by an allow-list; this is the second wall,
// and it also covers loads that cleaner would never pass (picture sources, image inputs, SVG
// images), because the view lives in the program's own page.

// A base whose host can never resolve: relative references stay local to it.
const BASE = 'https://mail.invalid/'
const BASE_ORIGIN = new URL(BASE).origin

export function is_remote_ref(ref: string | null | undefined): boolean {
  const t = (ref ?? '').trim()
  if (!t) return false
  if (/^(?:data:|cid:|x-blocked:|about:|blob:)/i.test(t)) return false
  let u: URL
  try {
    u = new URL(t, BASE)
  } catch {
    return false
  }
  return (u.protocol === 'http:' || u.protocol === 'https:') && u.origin !== BASE_ORIGIN
}

const unescape_css = (s: string) => s.replace(/\\(.)/g, '$1')

const HEX = /[0-9a-f]/i

/** Where a comment starting at i ends (its last character), or -1 when none starts there. */
function comment_end(text: string, i: number): number {
  if (text[i] !== '/' || text[i + 1] !== '*') return -1
  const end = text.indexOf('*/', i + 2)
  return end < 0 ? text.length : end + 1
}

/**
 * CSS text as the tokenizer reads it: hex and one-character escapes decoded and comments
 * outside strings taken out, so that `\75 rl(`, `u\rl(` and `URL(` after a comment are all
 * seen as a url(). An escaped quote or backslash stays escaped, so strings keep their ends.
 */
export function decode_css(text: string): string {
  let out = ''
  let quote = ''
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (c === '\\') {
      let j = i + 1
      let hex = ''
      while (j < text.length && hex.length < 6 && HEX.test(text[j])) hex += text[j++]
      let ch: string
      if (hex) {
        if (j < text.length && /\s/.test(text[j])) j++
        const cp = parseInt(hex, 16)
        ch = cp === 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ? '\ufffd' : String.fromCodePoint(cp)
        i = j - 1
      } else {
        ch = text[j] ?? ''
        i = j
        if (ch === '\n') ch = ''
      }
      out += ch === '"' || ch === "'" || ch === '\\' ? '\\' + ch : ch
      continue
    }
    if (quote) {
      if (c === quote || c === '\n') quote = ''
      out += c
      continue
    }
    const skip = comment_end(text, i)
    if (skip >= 0) {
      i = skip
      continue
    }
    if (c === '"' || c === "'") quote = c
    out += c
  }
  return out
}

/**
 * Whether a CSS value can load something remote: a url() anywhere, or a quoted string where
 * a string can be an image (image-set(), or any custom property, since var() may carry it into
 * one). `strings` forces the string test (the value of a custom property).
 */
export function css_value_is_remote(value: string, strings = false): boolean {
  const text = decode_css(value)
  const url = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|((?:[^)\\]|\\.)*))\s*\)/gi
  for (const m of text.matchAll(url)) {
    const arg = unescape_css(m[1] ?? m[2] ?? m[3] ?? '')
    if (is_remote_ref(arg)) return true
  }
  if (strings || /image-set\(|\bsrc\(|--|var\(/i.test(text)) {
    for (const m of text.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g)) {
      if (is_remote_ref(unescape_css(m[1] ?? m[2] ?? ''))) return true
    }
  }
  return false
}

/**
 * Whether a declaration list loads anything remote, judged twice: by the browser's own parser
 * (each property as it will be computed, escapes and comments already resolved) and by the
 * decoded text (which also sees values the parser keeps unresolved until var() substitution).
 */
export function declarations_load_remote(text: string, scratch: CSSStyleDeclaration): boolean {
  if (css_value_is_remote(text)) return true
  scratch.cssText = text
  for (let i = 0; i < scratch.length; i++) {
    const name = scratch.item(i)
    if (css_value_is_remote(scratch.getPropertyValue(name), name.startsWith('--'))) return true
  }
  return false
}

export interface Counter {
  n: number
}

/** Removes, walking backwards, every declaration whose value is remote. */
function drop_remote_declarations(style: CSSStyleDeclaration, counter: Counter): void {
  for (let i = style.length - 1; i >= 0; i--) {
    const name = style.item(i)
    if (css_value_is_remote(style.getPropertyValue(name), name.startsWith('--'))) {
      style.removeProperty(name)
      counter.n++
    }
  }
}

/**
 * The declarations of a style attribute as written, split at the semicolons that are outside
 * quotes, parentheses and comments (the CSS object model would split a shorthand into its
 * longhands, and a removed background would leave its other parts behind).
 */
export function split_declarations(text: string): string[] {
  const out: string[] = []
  let cur = ''
  let depth = 0
  let quote = ''
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (c === '\\') {
      cur += c + (text[i + 1] ?? '')
      i++
      continue
    }
    if (quote) {
      if (c === quote) quote = ''
      cur += c
      continue
    }
    const skip = comment_end(text, i)
    if (skip >= 0) {
      i = skip
      continue
    }
    if (c === '"' || c === "'") quote = c
    else if (c === '(') depth++
    else if (c === ')') depth = Math.max(0, depth - 1)
    else if (c === ';' && depth === 0) {
      if (cur.trim()) out.push(cur.trim())
      cur = ''
      continue
    }
    cur += c
  }
  if (cur.trim()) out.push(cur.trim())
  return out
}

/**
 * The style attribute without its remote declarations (walked from the last), or null when none
 * is left. Each declaration is judged as the browser reads it; should what is kept still load
 * anything once read as a whole (a split the browser makes differently), nothing is kept.
 */
export function rewrite_style_attribute(text: string, counter: Counter, scratch: CSSStyleDeclaration): string | null {
  const decls = split_declarations(text)
  for (let i = decls.length - 1; i >= 0; i--) {
    if (declarations_load_remote(decls[i], scratch)) {
      decls.splice(i, 1)
      counter.n++
    }
  }
  if (decls.length === 0) return null
  const kept = decls.join('; ')
  if (declarations_load_remote(kept, scratch)) {
    counter.n++
    return null
  }
  return kept
}

const ESCAPES_ROOT = /:host|::slotted|::part/i

// Rules whose effect is not bounded by the shadow root: registered properties and page boxes
// belong to the whole document.
const GLOBAL_RULES = /^@(?:property|page|view-transition)\b/i

function rewrite_rules(rules: CSSRuleList, blocking: boolean, counter: Counter): string[] {
  const out: string[] = []
  for (const rule of [...rules]) {
    if (typeof CSSImportRule !== 'undefined' && rule instanceof CSSImportRule) continue
    if (GLOBAL_RULES.test(rule.cssText)) continue
    const selector = (rule as CSSStyleRule).selectorText
    if (typeof selector === 'string' && ESCAPES_ROOT.test(selector)) continue
    if (typeof CSSFontFaceRule !== 'undefined' && rule instanceof CSSFontFaceRule) {
      if (!css_value_is_remote(rule.style.getPropertyValue('src'))) out.push(rule.cssText)
      continue
    }
    const style = (rule as CSSStyleRule).style as CSSStyleDeclaration | undefined
    if (style && blocking) drop_remote_declarations(style, counter)
    const nested = (rule as CSSGroupingRule).cssRules
    if (nested && nested.length > 0) {
      const text = rule.cssText
      const prelude = text.slice(0, text.indexOf('{'))
      out.push(prelude + '{' + (style ? style.cssText : '') + rewrite_rules(nested, blocking, counter).join('\n') + '}')
    } else out.push(rule.cssText)
  }
  return out
}

export function rewrite_sheet(text: string, blocking: boolean, counter: Counter): string {
  const rest = text.replace(/@import[^;]*(?:;|$)/gi, '')
  let sheet: CSSStyleSheet | null = null
  try {
    sheet = new CSSStyleSheet()
    sheet.replaceSync(rest)
  } catch {
    sheet = null
  }
  if (!sheet) {
    if (/:host|::slotted|::part/i.test(rest) || rest.includes('\\') || (blocking && /url\(|image-set\(/i.test(rest))) {
      counter.n++
      return ''
    }
    return rest
  }
  return rewrite_rules(sheet.cssRules, blocking, counter).join('\n')
}

export interface Neutralized {
  uzly: DocumentFragment
  blokovane: number
}

/** Takes a source attribute away from an element when it is remote; true when it did. */
function drop_remote_attr(el: Element, name: string): boolean {
  if (!el.hasAttribute(name) || !is_remote_ref(el.getAttribute(name))) return false
  el.removeAttribute(name)
  return true
}

const SVG_NS = 'http://www.w3.org/2000/svg'
const XLINK_NS = 'http://www.w3.org/1999/xlink'

// Whatever can run, embed another document or pull in a resource of its own. The back end's
// cleaner never lets these through; the view removes them all the same, so that one gap there
// is not enough to run or load anything here.
const ACTIVE = 'script, iframe, frame, frameset, object, embed, applet, link, meta'

function remove_active_content(doc: Document): void {
  for (const el of [...doc.querySelectorAll(ACTIVE)]) el.remove()
  for (const el of [...doc.getElementsByTagNameNS(SVG_NS, 'feImage')]) el.remove()
  for (const el of [...doc.querySelectorAll('*')]) {
    for (const name of el.getAttributeNames()) if (/^on/i.test(name)) el.removeAttribute(name)
  }
}

/**
 * An SVG element's remote references taken away: its href (images, uses, patterns; links are
 * guarded elsewhere) and any presentation attribute pointing outside (fill, filter, mask…).
 */
function drop_remote_svg_refs(el: Element): boolean {
  let hit = false
  if (el.localName !== 'a') {
    if (drop_remote_attr(el, 'href')) hit = true
    if (el.hasAttributeNS(XLINK_NS, 'href') && is_remote_ref(el.getAttributeNS(XLINK_NS, 'href'))) {
      el.removeAttributeNS(XLINK_NS, 'href')
      hit = true
    }
  }
  for (const name of el.getAttributeNames()) {
    if (name === 'style' || name === 'href' || name === 'xlink:href') continue
    const value = el.getAttribute(name) ?? ''
    if (/url\(/i.test(decode_css(value)) && css_value_is_remote(value)) {
      el.removeAttribute(name)
      hit = true
    }
  }
  return hit
}

export function neutralize_mail_html(html: string, block_remote: boolean, target: Document): Neutralized {
  const doc = new DOMParser().parseFromString(
    '<!doctype html><html><head></head><body>' + html + '</body></html>',
    'text/html',
  )
  const counter: Counter = { n: 0 }
  remove_active_content(doc)
  for (const st of [...doc.querySelectorAll('style')]) st.textContent = rewrite_sheet(st.textContent ?? '', block_remote, counter)
  if (block_remote) {
    const scratch = doc.createElement('div').style
    for (const el of [...doc.querySelectorAll('[style]')]) {
      const kept = rewrite_style_attribute(el.getAttribute('style') ?? '', counter, scratch)
      if (kept === null) el.removeAttribute('style')
      else el.setAttribute('style', kept)
    }
  }
  for (const img of [...doc.querySelectorAll('img')]) {
    const src = (img.getAttribute('src') ?? '').trim()
    if (src.startsWith('//')) img.setAttribute('src', 'https:' + src)
  }
  if (block_remote) {
    for (const img of [...doc.querySelectorAll('img')]) {
      if (drop_remote_attr(img, 'src')) {
        img.setAttribute('data-tarvion-blok', '')
        counter.n++
      }
      if (img.hasAttribute('srcset')) {
        img.removeAttribute('srcset')
        counter.n++
      }
    }
    for (const el of [...doc.querySelectorAll('[background], [poster]')]) {
      el.removeAttribute('background')
      el.removeAttribute('poster')
      counter.n++
    }
    // Loads the allow-list cleaner never lets through, covered all the same.
    for (const source of [...doc.querySelectorAll('picture source, source[srcset]')]) {
      let hit = false
      if (source.hasAttribute('srcset')) {
        source.removeAttribute('srcset')
        hit = true
      }
      if (drop_remote_attr(source, 'src')) hit = true
      if (hit) counter.n++
    }
    for (const input of [...doc.querySelectorAll('input')]) {
      if ((input.getAttribute('type') ?? '').trim().toLowerCase() !== 'image') continue
      if (drop_remote_attr(input, 'src')) {
        input.setAttribute('data-tarvion-blok', '')
        counter.n++
      }
    }
    for (const el of [...doc.getElementsByTagNameNS(SVG_NS, '*')]) if (drop_remote_svg_refs(el)) counter.n++
  }
  const frag = target.createDocumentFragment()
  for (const n of [...doc.head.childNodes, ...doc.body.childNodes]) frag.appendChild(target.importNode(n, true))
  return { uzly: frag, blokovane: counter.n }
}

/** No dark-scheme rule of a message ever applies: the view is always light. */
export const defuse_dark_scheme = (html: string): string =>
  html.replace(/prefers-color-scheme\s*:\s*dark/gi, 'prefers-color-scheme: dark) and (max-width: 0px')

/** The style of the view's shadow root: the message's own styles start from nothing here. */
export const MAIL_VIEW_CSS = `:host{all:initial;display:block;contain:layout paint;isolation:isolate;color-scheme:light;background:#fff;color:#111;font:14px/1.55 -apple-system,"Segoe UI",Roboto,sans-serif;padding:14px 18px;overflow-wrap:anywhere;overflow-x:auto}
img{max-width:100%;height:auto}
img[data-tarvion-blok]{outline:1px dashed #c9c9c9;outline-offset:-1px;background:#f4f4f4}
a{color:#1E3A6E}
a[href]{cursor:pointer;-webkit-touch-callout:none}
blockquote{border-left:3px solid #d8d8d8;margin:8px 0;padding:2px 12px;color:#555}
pre{white-space:pre-wrap}
table{max-width:100%}`

/** Insecure (plain http) sources, counted and pointed to a scheme that never loads. */
const INSECURE = /(\s(?:src|background)=["'])http:\/\//gi
export const count_insecure = (html: string): number => (html.match(INSECURE) ?? []).length
export const block_insecure = (html: string): string => html.replace(INSECURE, '$1x-blocked://')
