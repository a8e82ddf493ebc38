// The page's side of a relayed mail view (lib/mail_view.ts): the frame has an opaque origin, so
// the page cleans the message into a copy of its own, numbers its links, sends the copy to the
// view's script (src/relay) and hears back what the user does by link number. A link is opened
// at the address of the page's copy, never one the frame names, and a number whose address or
// text differs from the copy's is not taken; the text as shown comes from the view, the one
// document laid out (the copy has no layout to hide or turn text by). The page listens only to
// its own views' windows, and opens a link only while the user's activation lasts.
import { activate_link_info, report, sheet_link, hovered_link, show_checked, FORM_REFUSED } from './link_guard'
import { analyze_link, type LinkInfo } from './links'
import { fill_mail_view, frame_height, mail_view_src, type RemoteState } from './mail_view'

const NUMBER = 'data-tarvion-link'

export interface RelayedCopy {
  /** What the view's script puts into its document. */
  html: string
  /** The copy's links, by the number each carries. */
  links: Element[]
  /** How much the filter held back. */
  blocked: number
}

/** The message cleaned into a copy of the page's own, its links numbered. */
export function relayed_copy(html: string, state: RemoteState): RelayedCopy {
  const doc = document.implementation.createHTMLDocument('')
  // Addresses resolve as they would in the view's own document.
  const base = doc.createElement('base')
  base.href = new URL(mail_view_src(state), location.href).href
  doc.head.append(base)
  const blocked = fill_mail_view(doc, html, state)
  doc.body.querySelectorAll(`[${NUMBER}]`).forEach((el) => el.removeAttribute(NUMBER))
  const links = [...doc.body.querySelectorAll('a[href], area[href]')]
  links.forEach((el, i) => el.setAttribute(NUMBER, String(i)))
  base.remove()
  return { html: doc.documentElement.outerHTML, links, blocked }
}

interface Relayed {
  frame: HTMLIFrameElement
  links: () => Element[]
}

const views = new Set<Relayed>()
let hovering = false

interface Told {
  link?: unknown
  href?: unknown
  text?: unknown
  shown?: unknown
}

/** The copy's link the view names, when its address and text are the copy's. */
export function told_link(links: Element[], told: unknown): Element | null {
  const t = (told ?? {}) as Told
  if (typeof t.link !== 'number' || !Number.isInteger(t.link)) return null
  const el = links[t.link]
  if (!el || el.getAttribute('href') !== t.href || el.textContent !== t.text) return null
  return el
}

/** The copy's link the view names, read with the text the view shows of it. */
function told_info(links: Element[], told: unknown): LinkInfo | null {
  const el = told_link(links, told)
  const shown = (told as Told).shown
  return el ? analyze_link(el, typeof shown === 'string' ? shown : undefined) : null
}

const user_is_acting = (): boolean =>
  (navigator as Navigator & { userActivation?: { isActive: boolean } }).userActivation?.isActive === true

function on_message(e: MessageEvent) {
  const view = [...views].find((v) => v.frame.contentWindow === e.source && e.source !== null)
  const m = e.data as Record<string, unknown> | null
  if (!view || !m || typeof m !== 'object') return
  const links = view.links()
  if (typeof m.height === 'number' && Number.isFinite(m.height)) view.frame.style.height = `${frame_height(m.height)}px`
  if ('over' in m) {
    const info = told_info(links, m.over)
    hovering = !!info
    show_checked(hovered_link, info)
  }
  if ('menu' in m) {
    const info = told_info(links, m.menu)
    if (info) show_checked(sheet_link, info)
  }
  if ('open' in m) {
    const info = told_info(links, m.open)
    if (info && user_is_acting()) activate_link_info(info, (id) => view.frame.contentWindow?.postMessage({ anchor: id }, '*'))
  }
  if (m.form === true) report(FORM_REFUSED)
  if (m.key && typeof m.key === 'object') forward_key(view.frame, m.key as Record<string, unknown>)
}

// Keys pressed while the message has the focus are the window's (Escape, the list's keys).
function forward_key(frame: HTMLIFrameElement, k: Record<string, unknown>) {
  if (typeof k.key !== 'string') return
  const flag = (name: string) => k[name] === true
  frame.dispatchEvent(
    new KeyboardEvent('keydown', {
      key: k.key, code: typeof k.code === 'string' ? k.code : '', altKey: flag('altKey'), ctrlKey: flag('ctrlKey'),
      metaKey: flag('metaKey'), shiftKey: flag('shiftKey'), repeat: flag('repeat'), bubbles: true, cancelable: true,
    }),
  )
}

/** Hears the view in `frame` (its links read from `links()`) until the returned call. */
export function watch_relayed(frame: HTMLIFrameElement, links: () => Element[]): () => void {
  if (!views.size) window.addEventListener('message', on_message)
  const entry = { frame, links }
  views.add(entry)
  return () => {
    views.delete(entry)
    if (!views.size) window.removeEventListener('message', on_message)
    if (hovering) {
      hovering = false
      hovered_link.set(null)
    }
  }
}

/** Sends `copy` into the view shown in `frame`. */
export function send_copy(frame: HTMLIFrameElement, copy: RelayedCopy): void {
  // The view's origin is opaque: no origin names it, and it is the page's own frame.
  frame.contentWindow?.postMessage({ fill: copy.html }, '*')
}
