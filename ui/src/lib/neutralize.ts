// Received HTML made inert before it is shown: parsed in a detached document (nothing runs),
// its style sheets rebuilt from the browser's own parse so that none can fetch anything, and,
// while remote content is held back, every remote image, background, font and source removed
// and counted. The back end has already cleaned the HTML by an allow-list and the view's own
// policy (mail_view.ts) is the wall the engine enforces; this is depth between the two, and it
// also covers loads that cleaner would never pass (picture sources, image inputs, SVG images).

import { held_back, page_base, type RefTest, type RemoteState } from './remote_ref'
import {
  css_value_is_remote, decode_css, drop_generated_text, rewrite_sheet, rewrite_style_attribute, type Counter,
} from './neutralize_css'

export { is_insecure_ref, is_remote_ref, resolve_ref, type RemoteState } from './remote_ref'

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
