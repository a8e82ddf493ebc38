// Received HTML made inert before it is shown: parsed in a detached document (nothing runs),
// its style sheets rebuilt from the browser's own parse so that none can fetch anything, and,
// while remote content is held back, every remote image, background, font and source removed
// and counted. The back end has already cleaned the HTML by an allow-list and the view's own
// policy (mail_view.ts) is the wall the engine enforces; this is depth between the two, and it
// also covers loads that cleaner would never pass (picture sources, image inputs, SVG images).

/** What of a message may load: nothing remote, https: only, or plain http: too (the second step). */
export type RemoteState = 'none' | 'https' | 'http'

// Sources that never reach the network from the view.
const LOCAL_SCHEMES = new Set(['data:', 'cid:', 'x-blocked:', 'about:', 'blob:', 'javascript:', 'mailto:', 'tel:'])

/** The base a message's relative references resolve against: the document's own. */
const page_base = (): string => (typeof document !== 'undefined' ? document.baseURI : 'about:blank')

/**
 * The reference as the page's own URL parser reads it against the page's real base (so
 * `https:host/x`, `https:/host`, tabs, blanks and backslashes resolve exactly as a load would);
 * null when it does not parse there, which no load can use either.
 */
export function resolve_ref(ref: string | null | undefined, base: string = page_base()): URL | null {
  const t = ref ?? ''
  if (!t.trim()) return null
  try {
    return new URL(t, base)
  } catch {
    return null
  }
}

/**
 * Whether a reference leaves the page: it resolves to a scheme that fetches, somewhere else than
 * the page's own scheme and host (compared as such: the program's tarvion:// page has no origin
 * of its own in the URL standard).
 */
export function is_remote_ref(ref: string | null | undefined, base: string = page_base()): boolean {
  const u = resolve_ref(ref, base)
  if (!u || LOCAL_SCHEMES.has(u.protocol)) return false
  const own = resolve_ref(base, base)
  return !own || !own.host || u.protocol !== own.protocol || u.host !== own.host
}

/** A remote reference that is not https: (plain http and the like), held back until the second step. */
export function is_insecure_ref(ref: string | null | undefined, base: string = page_base()): boolean {
  return is_remote_ref(ref, base) && resolve_ref(ref, base)?.protocol !== 'https:'
}

/** The test of what a state holds back; null when it holds back nothing. */
export function held_back(state: RemoteState, base: string = page_base()): ((ref: string) => boolean) | null {
  if (state === 'none') return (r) => is_remote_ref(r, base)
  if (state === 'https') return (r) => is_insecure_ref(r, base)
  return null
}

type RefTest = (ref: string) => boolean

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

// Functions whose arguments are images: a string there is loaded like url().
const IMAGE_FUNCTIONS = /(?:-webkit-)?(?:image-set|cross-fade)\(|\bimage\(|\bsrc\(/i
// Values the parser only resolves later (a custom property, an attribute, a custom function's
// result): what they give in an image position cannot be judged here.
const LATE_VALUES = /\bvar\(|\battr\(|\benv\(|\bif\(|(?:^|[^\w-])--[\w-]+\(/i

/**
 * Whether a CSS value can load something `test` holds back: a url() anywhere, a quoted string
 * where a string can be an image (image-set() and its kin, or any custom property, since var()
 * may carry it into one), or, in an image position, a value only resolved later. A custom
 * function call (`--f()`) anywhere counts: its result is not known here. `strings` forces the
 * string test (the value of a custom property).
 */
export function css_value_is_remote(value: string, strings = false, test: RefTest = (r) => is_remote_ref(r)): boolean {
  const text = decode_css(value)
  const url = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|((?:[^)\\]|\\.)*))\s*\)/gi
  for (const m of text.matchAll(url)) {
    const arg = unescape_css(m[1] ?? m[2] ?? m[3] ?? '')
    if (test(arg)) return true
  }
  if (/(?:^|[^\w-])--[\w-]+\(/.test(text)) return true
  const image = IMAGE_FUNCTIONS.test(text)
  if (image && LATE_VALUES.test(text)) return true
  if (strings || image || /--|var\(/i.test(text)) {
    for (const m of text.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g)) {
      if (test(unescape_css(m[1] ?? m[2] ?? ''))) return true
    }
  }
  return false
}

/**
 * Whether a declaration list loads anything held back, judged twice: by the browser's own parser
 * (each property as it will be computed, escapes and comments already resolved) and by the
 * decoded text (which also sees values the parser keeps unresolved until var() substitution).
 */
export function declarations_load_remote(text: string, scratch: CSSStyleDeclaration, test: RefTest = (r) => is_remote_ref(r)): boolean {
  if (css_value_is_remote(text, false, test)) return true
  scratch.cssText = text
  for (let i = 0; i < scratch.length; i++) {
    const name = scratch.item(i)
    if (css_value_is_remote(scratch.getPropertyValue(name), name.startsWith('--'), test)) return true
  }
  return false
}

export interface Counter {
  n: number
}

/** Removes, walking backwards, every declaration whose value is held back. */
function drop_remote_declarations(style: CSSStyleDeclaration, counter: Counter, test: RefTest): void {
  for (let i = style.length - 1; i >= 0; i--) {
    const name = style.item(i)
    if (css_value_is_remote(style.getPropertyValue(name), name.startsWith('--'), test)) {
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
export function rewrite_style_attribute(text: string, counter: Counter, scratch: CSSStyleDeclaration, test: RefTest = (r) => is_remote_ref(r)): string | null {
  const decls = split_declarations(text)
  for (let i = decls.length - 1; i >= 0; i--) {
    if (declarations_load_remote(decls[i], scratch, test)) {
      decls.splice(i, 1)
      counter.n++
    }
  }
  if (decls.length === 0) return null
  const kept = decls.join('; ')
  if (declarations_load_remote(kept, scratch, test)) {
    counter.n++
    return null
  }
  return kept
}

const ESCAPES_ROOT = /:host|::slotted|::part/i

// Text the style sheet writes into the page is text the user reads but no check of the page's
// own text sees (a link "showing" a bank's address from ::before): the pseudo-elements that
// carry content lose it, and so do quotation marks and list markers made of strings.
const GENERATES_TEXT = /::?(?:before|after)\b|::marker\b/i

/** The declarations of `style` that write text into the page, removed (not counted: nothing loads). */
export function drop_generated_text(style: CSSStyleDeclaration, pseudo_element: boolean): void {
  const names = pseudo_element ? ['content', 'quotes'] : ['quotes']
  // A list marker of a string (an image marker is the remote filter's).
  for (const name of ['list-style', 'list-style-type'])
    if (/["']/.test(style.getPropertyValue(name).replace(/url\([^)]*\)/gi, ''))) names.push(name)
  // Only what is there is removed: a style attribute is written anew by any removal.
  for (const name of names) if (style.getPropertyValue(name)) style.removeProperty(name)
}

// The rules a message's sheet may keep, by the browser's own class of the parsed rule. Anything
// else goes: imports, registered properties, pages and view transitions (they belong to the whole
// document), custom functions (their results are strings and images the filter cannot judge),
// counter styles (whose symbols can be images), and any kind of rule this list does not know yet.
const KEPT_RULES = new Set([
  'CSSStyleRule',
  'CSSNestedDeclarations',
  'CSSMediaRule',
  'CSSSupportsRule',
  'CSSContainerRule',
  'CSSLayerBlockRule',
  'CSSLayerStatementRule',
  'CSSScopeRule',
  'CSSStartingStyleRule',
  'CSSFontFaceRule',
  'CSSKeyframesRule',
  'CSSKeyframeRule',
])

const rule_kind = (rule: CSSRule): string => Object.getPrototypeOf(rule)?.constructor?.name ?? ''

interface RuleParent {
  cssRules: CSSRuleList
  deleteRule(index: number | string): void
}

/** Whether a rule goes whole, whatever is allowed. */
function rule_goes(rule: CSSRule): boolean {
  const kind = rule_kind(rule)
  if (!KEPT_RULES.has(kind)) return true
  const selector = (rule as CSSStyleRule).selectorText
  if (typeof selector === 'string' && ESCAPES_ROOT.test(selector)) return true
  if (kind === 'CSSFontFaceRule') return css_value_is_remote((rule as CSSFontFaceRule).style.getPropertyValue('src'))
  return false
}

/**
 * The parsed rules cleaned in place, nested rules included: rules that go are deleted, and each
 * declaration `test` holds back is removed. Nothing is cut from text: what is written back is the
 * browser's own serialisation of what it parsed.
 */
function clean_rules(parent: RuleParent, test: RefTest | null, counter: Counter, in_generated = false): void {
  for (let i = parent.cssRules.length - 1; i >= 0; i--) {
    const rule = parent.cssRules[i]
    if (rule_goes(rule)) {
      if (rule_kind(rule) === 'CSSKeyframeRule') parent.deleteRule((rule as CSSKeyframeRule).keyText)
      else parent.deleteRule(i)
      continue
    }
    const selector = (rule as CSSStyleRule).selectorText
    const generated = in_generated || (typeof selector === 'string' && GENERATES_TEXT.test(selector))
    const style = (rule as CSSStyleRule).style as CSSStyleDeclaration | undefined
    if (style && rule_kind(rule) !== 'CSSFontFaceRule') {
      drop_generated_text(style, generated)
      if (test) drop_remote_declarations(style, counter, test)
    }
    const nested = rule as unknown as Partial<RuleParent>
    if (nested.cssRules && typeof nested.deleteRule === 'function') clean_rules(nested as RuleParent, test, counter, generated)
  }
}

/** Whether a parsed sheet still holds a rule that goes or a declaration `test` holds back, at any depth. */
function sheet_holds_loads(rules: CSSRuleList, test: RefTest | null): boolean {
  for (const rule of [...rules]) {
    if (rule_goes(rule)) return true
    const style = (rule as CSSStyleRule).style as CSSStyleDeclaration | undefined
    if (style && test && rule_kind(rule) !== 'CSSFontFaceRule') {
      for (let i = 0; i < style.length; i++) {
        const name = style.item(i)
        if (css_value_is_remote(style.getPropertyValue(name), name.startsWith('--'), test)) return true
      }
    }
    const nested = (rule as unknown as Partial<RuleParent>).cssRules
    if (nested && sheet_holds_loads(nested, test)) return true
  }
  return false
}

function parse_sheet(text: string): CSSStyleSheet | null {
  try {
    const sheet = new CSSStyleSheet()
    sheet.replaceSync(text)
    return sheet
  } catch {
    return null
  }
}

/**
 * A message's style sheet as the browser parses it, cleaned (see clean_rules) and written back
 * from the parse; the result is parsed once more and must hold nothing that goes, or the sheet
 * is dropped whole (counted). `blocking` is a boolean for the old callers: true holds back
 * every remote reference.
 */
export function rewrite_sheet(text: string, blocking: boolean | RemoteState, counter: Counter): string {
  const test = typeof blocking === 'boolean' ? (blocking ? held_back('none') : null) : held_back(blocking)
  const sheet = parse_sheet(text)
  if (!sheet) {
    counter.n++
    return ''
  }
  clean_rules(sheet, test, counter)
  const out = [...sheet.cssRules].map((r) => r.cssText).join('\n')
  const again = parse_sheet(out)
  if (!again || sheet_holds_loads(again.cssRules, test)) {
    counter.n++
    return ''
  }
  return out
}

export interface Neutralized {
  uzly: DocumentFragment
  blokovane: number
}

/** Takes a source attribute away from an element when `test` holds it back; true when it did. */
function drop_remote_attr(el: Element, name: string, test: RefTest): boolean {
  if (!el.hasAttribute(name) || !test(el.getAttribute(name) ?? '')) return false
  el.removeAttribute(name)
  return true
}

/** The URLs of a srcset (each candidate's first token). */
const srcset_urls = (v: string): string[] =>
  v
    .split(',')
    .map((c) => c.trim().split(/\s+/)[0] ?? '')
    .filter(Boolean)

const SVG_NS = 'http://www.w3.org/2000/svg'
const XLINK_NS = 'http://www.w3.org/1999/xlink'

// Whatever can run, embed another document or pull in a resource of its own. The back end's
// cleaner never lets these through; the view removes them all the same, so that one gap there
// is not enough to run or load anything here.
const ACTIVE = 'script, iframe, frame, frameset, object, embed, applet, link, meta, base, portal, fencedframe'
// SVG elements that load or that change another element's attributes later, where no filter
// sees the value (a `<set attributeName="href" to="https://…">` puts a source in place).
const SVG_ACTIVE = ['feImage', 'set', 'animate', 'animateMotion', 'animateTransform', 'animateColor', 'discard', 'foreignObject']

function remove_active_content(doc: Document): void {
  for (const el of [...doc.querySelectorAll(ACTIVE)]) el.remove()
  for (const name of SVG_ACTIVE) for (const el of [...doc.getElementsByTagNameNS(SVG_NS, name)]) el.remove()
  for (const el of [...doc.querySelectorAll('*')]) {
    for (const name of el.getAttributeNames()) if (/^on/i.test(name)) el.removeAttribute(name)
  }
}

/**
 * An SVG element's held-back references taken away: its href (images, uses, patterns; links are
 * guarded elsewhere) and any presentation attribute pointing outside (fill, filter, mask…).
 */
function drop_remote_svg_refs(el: Element, test: RefTest): boolean {
  let hit = false
  if (el.localName !== 'a') {
    if (drop_remote_attr(el, 'href', test)) hit = true
    if (el.hasAttributeNS(XLINK_NS, 'href') && test(el.getAttributeNS(XLINK_NS, 'href') ?? '')) {
      el.removeAttributeNS(XLINK_NS, 'href')
      hit = true
    }
  }
  for (const name of el.getAttributeNames()) {
    if (name === 'style' || name === 'href' || name === 'xlink:href') continue
    const value = el.getAttribute(name) ?? ''
    if (/url\(/i.test(decode_css(value)) && css_value_is_remote(value, false, test)) {
      el.removeAttribute(name)
      hit = true
    }
  }
  return hit
}

/** The state for the old boolean callers: blocking holds back every remote reference. */
const as_state = (block: boolean | RemoteState): RemoteState => (typeof block === 'boolean' ? (block ? 'none' : 'http') : block)

/**
 * The message made inert for `target` (the document it is shown in, whose base its references
 * resolve against): active content always removed, and what `block` holds back removed and
 * counted. `block` is a state, or a boolean (true: nothing remote).
 */
export function neutralize_mail_html(html: string, block: boolean | RemoteState, target: Document): Neutralized {
  const state = as_state(block)
  const base = target.baseURI
  const test = held_back(state, base)
  const doc = new DOMParser().parseFromString(
    '<!doctype html><html><head></head><body>' + html + '</body></html>',
    'text/html',
  )
  const counter: Counter = { n: 0 }
  remove_active_content(doc)
  for (const st of [...doc.querySelectorAll('style')]) st.textContent = rewrite_sheet(st.textContent ?? '', state, counter)
  for (const img of [...doc.querySelectorAll('img')]) {
    const src = (img.getAttribute('src') ?? '').trim()
    if (src.startsWith('//')) img.setAttribute('src', 'https:' + src)
  }
  for (const el of [...doc.querySelectorAll('[style]')]) {
    const style = (el as HTMLElement).style
    if (!style) continue
    const before = style.length
    drop_generated_text(style, false)
    if (style.length === 0 && before > 0) el.removeAttribute('style')
  }
  if (test) {
    const scratch = doc.createElement('div').style
    for (const el of [...doc.querySelectorAll('[style]')]) {
      const kept = rewrite_style_attribute(el.getAttribute('style') ?? '', counter, scratch, test)
      if (kept === null) el.removeAttribute('style')
      else el.setAttribute('style', kept)
    }
    for (const img of [...doc.querySelectorAll('img')]) {
      if (drop_remote_attr(img, 'src', test)) {
        img.setAttribute('data-tarvion-blok', '')
        counter.n++
      }
      if (img.hasAttribute('srcset') && (state === 'none' || srcset_urls(img.getAttribute('srcset') ?? '').some(test))) {
        img.removeAttribute('srcset')
        counter.n++
      }
    }
    for (const el of [...doc.querySelectorAll('[background], [poster]')]) {
      for (const name of ['background', 'poster']) if (drop_remote_attr(el, name, test)) counter.n++
    }
    // Loads the allow-list cleaner never lets through, covered all the same.
    for (const source of [...doc.querySelectorAll('picture source, source[srcset], source[src]')]) {
      let hit = false
      if (source.hasAttribute('srcset') && (state === 'none' || srcset_urls(source.getAttribute('srcset') ?? '').some(test))) {
        source.removeAttribute('srcset')
        hit = true
      }
      if (drop_remote_attr(source, 'src', test)) hit = true
      if (hit) counter.n++
    }
    for (const el of [...doc.querySelectorAll('input, video, audio, track')]) {
      if (el.localName === 'input' && (el.getAttribute('type') ?? '').trim().toLowerCase() !== 'image') continue
      if (drop_remote_attr(el, 'src', test)) {
        el.setAttribute('data-tarvion-blok', '')
        counter.n++
      }
    }
    for (const el of [...doc.getElementsByTagNameNS(SVG_NS, '*')]) if (drop_remote_svg_refs(el, test)) counter.n++
  }
  const frag = target.createDocumentFragment()
  for (const n of [...doc.head.childNodes, ...doc.body.childNodes]) frag.appendChild(target.importNode(n, true))
  return { uzly: frag, blokovane: counter.n }
}

/**
 * How many of a message's sources are plain http (or another remote scheme but https), each
 * read as the page's URL parser reads it: what the second step ("Načítať aj tak") would add.
 */
export function count_insecure(html: string, base: string = page_base()): number {
  return count_held_back(html, 'https', base)
}

/** How many sources of a message `state` holds back, counted in an inert document (nothing in it loads) at `base`. */
export function count_held_back(html: string, state: RemoteState, base: string = page_base()): number {
  const inert = document.implementation.createHTMLDocument('')
  const b = inert.createElement('base')
  b.href = base
  inert.head.appendChild(b)
  return neutralize_mail_html(html, state, inert).blokovane
}

/** No dark-scheme rule of a message ever applies: the view is always light. */
export const defuse_dark_scheme = (html: string): string =>
  html.replace(/prefers-color-scheme\s*:\s*dark/gi, 'prefers-color-scheme: dark) and (max-width: 0px')

/** The view document's own style, before the message's: always light, its height its content's. */
export const MAIL_VIEW_CSS = `:root{color-scheme:light;background:#fff;height:auto!important;min-height:0!important}
body{margin:0;color:#111;font:14px/1.55 -apple-system,"Segoe UI",Roboto,sans-serif;padding:14px 18px;overflow-wrap:anywhere;overflow-x:auto;height:auto!important;min-height:0!important}
img{max-width:100%;height:auto}
img[data-tarvion-blok]{outline:1px dashed #c9c9c9;outline-offset:-1px;background:#f4f4f4}
a{color:#1E3A6E}
a[href]{cursor:pointer;-webkit-touch-callout:none}
blockquote{border-left:3px solid #d8d8d8;margin:8px 0;padding:2px 12px;color:#555}
pre{white-space:pre-wrap}
table{max-width:100%}`
