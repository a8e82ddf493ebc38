// A received message's CSS made unable to load anything: escapes and comments decoded before
// any value is judged, declarations that load what the message's state holds back dropped,
// rules the view cannot judge removed whole, and text the sheet would write into the page taken
// out. Each parsed sheet is serialised and parsed again, so that what is kept is what was judged.

import { held_back, is_remote_ref, type RefTest, type RemoteState } from './remote_ref'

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
