// What the user does in a message's frame, as the native window's shell hands it over. There
// the frame is sandboxed without scripts and WebKitGTK runs no listener in its document, the
// page's own included (lib/mail_view.ts), so the shell tells the page instead
// (src/shell/frame_input.hpp): a click and where it was, the link under the pointer, a link's
// context menu, a key pressed. An event names a point or an address only: the page takes its
// own frames' link there (Enter: the focused link) and runs the same check as a click in a
// browser does, so nothing opens that the check has not seen, and nothing that is not there.

import { listen } from './bridge'
import { activate_link, hovered_link, is_link, sheet_link } from './link_guard'
import { analyze_link } from './links'

// The shell tells of a click or a key as the engine gets it, and the engine may still be behind
// with it (a busy web process): a question the link raises takes no click for this long.
const LATE_INPUT_MS = 600

interface Framed {
  frame: HTMLIFrameElement
  doc: Document
}

const framed = new Set<Framed>()
let listening = false
let hovering = false
let focusing = false


/** The link of `docs` under the pointer whose address is `href`. */
export function pointed_link(docs: Document[], href: string): Element | null {
  // WebKit puts an image map's areas in no hover state, only their map.
  for (const d of docs)
    for (const a of d.querySelectorAll('a[href]:hover, area[href]:hover, map:hover area[href]')) if ((a as HTMLAnchorElement).href === href) return a
  return null
}

const closest_link = (el: Element | null): Element | null => el?.closest('a[href], area[href]') ?? null

/** The link of a frame of `framed` at the page's point x, y (what is drawn over the frame there hides it). */
export function link_at(frames: Framed[], x: number, y: number): { doc: Document; link: Element } | null {
  const top = document.elementFromPoint(x, y)
  const f = frames.find((e) => e.frame === top)
  if (!f) return null
  const r = f.frame.getBoundingClientRect()
  const link = closest_link(f.doc.elementFromPoint(x - r.left - f.frame.clientLeft, y - r.top - f.frame.clientTop))
  return link ? { doc: f.doc, link } : null
}

/** The link that has the focus in `doc`, if any. */
export function focused_link(doc: Document): Element | null {
  const el = doc.activeElement
  return el ? [el, closest_link(el)].find(is_link) ?? null : null
}

const docs = () => [...framed].map((f) => f.doc)
const href_of = (p: unknown): string | null => {
  const h = (p as { href?: unknown } | null)?.href
  return typeof h === 'string' && h ? h : null
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null)
const point = (p: unknown, kx = 'x', ky = 'y'): [number, number] | null => {
  const o = p as Record<string, unknown> | null
  const x = num(o?.[kx]), y = num(o?.[ky])
  return x === null || y === null ? null : [x, y]
}

// A click is a link's only when it went down and up on that link.
function on_link(p: unknown) {
  const up = point(p), down = point(p, 'from_x', 'from_y')
  const hit = up && down ? link_at([...framed], ...up) : null
  if (hit && hit.link === link_at([...framed], ...down!)?.link) activate_link(hit.doc, hit.link, LATE_INPUT_MS)
  follow_focus()
}

function on_hover(p: unknown) {
  const href = href_of(p)
  const link = href ? pointed_link(docs(), href) : null
  if (link) {
    hovering = true
    hovered_link.set(analyze_link(link))
  } else if (hovering) {
    hovering = false
    hovered_link.set(null)
  }
}

const focused_frame = (): Framed | undefined => [...framed].find((x) => x.frame === document.activeElement)

function focused_frame_link(): Element | null {
  const f = focused_frame()
  return f ? focused_link(f.doc) : null
}

/** The link of `docs` whose context menu the engine named: the focused one (the menu key) or the one under the pointer, with that address. */
function menu_link(docs: Document[], href: string, focused: Element | null): Element | null {
  if (!focused) return pointed_link(docs, href)
  return (focused as HTMLAnchorElement).href === href && docs.includes(focused.ownerDocument) ? focused : null
}

function on_menu(p: unknown) {
  const href = href_of(p)
  const by_key = (p as { focus?: unknown } | null)?.focus === true
  const link = href ? menu_link(docs(), href, by_key ? focused_frame_link() : null) : null
  if (link) sheet_link.set(analyze_link(link))
}

// The status line names the link the keyboard reached, as a browser's does on focus, until the
// focus leaves it. A key or a click moves the focus after the page hears of it, so the focus is
// read once the engine has drawn.
function follow_focus() {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      const link = focused_frame_link()
      if (link) {
        focusing = true
        hovered_link.set(analyze_link(link))
      } else if (focusing) {
        focusing = false
        if (!hovering) hovered_link.set(null)
      }
    }),
  )
}

// Keys are the window's while a message's frame has the focus (Escape, the list's keys);
// Enter activates the focused link, as it would in the frame itself.
function on_key(p: unknown) {
  follow_focus()
  const f = focused_frame()
  if (!f || !p || typeof p !== 'object') return
  const k = p as Partial<Record<'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'repeat', unknown>>
  if (typeof k.key !== 'string') return
  const link = k.key === 'Enter' ? focused_link(f.doc) : null
  if (link) activate_link(f.doc, link, LATE_INPUT_MS)
  f.frame.dispatchEvent(
    new KeyboardEvent('keydown', {
      key: k.key, altKey: k.altKey === true, ctrlKey: k.ctrlKey === true, metaKey: k.metaKey === true,
      shiftKey: k.shiftKey === true, repeat: k.repeat === true, bubbles: true, cancelable: true,
    }),
  )
}

// The shell's events: what the engine's own signals say, and what is made by hand where the
// engine has nothing to say.
const FRAME_EVENTS: [string, (p: unknown) => void][] = [
  // The engine's link under the pointer (its hover signal); by hand only an image map's area,
  // which WebKit puts in no hover state.
  ['tarvion://ramec-odkaz-pod-mysou', on_hover],
  // The engine's context menu of a link, named by its hit test (the pointer's or the focused link).
  ['tarvion://ramec-menu-odkazu', on_menu],
  // By hand: a click, taken where the button went down and up. The engine's own activation of
  // a frame's link never reaches the shell: the page's frame-src refuses the navigation first.
  ['tarvion://ramec-odkaz', on_link],
  // By hand: a key, given to the window and to Enter's focused link, and the status line
  // following the keyboard's focus; the engine has no signal for either.
  ['tarvion://ramec-kluc', on_key],
]

/** Takes the shell's events for `doc`, the document shown in `frame`, until the returned call. */
export function watch_frame_input(frame: HTMLIFrameElement, doc: Document): () => void {
  if (!listening) {
    listening = true
    for (const [name, handler] of FRAME_EVENTS) listen(name, handler)
    // The page's own moves of the focus (a click outside the message, a dialog opening).
    document.addEventListener('focusin', () => focusing && follow_focus())
  }
  const entry = { frame, doc }
  framed.add(entry)
  return () => {
    framed.delete(entry)
    if (hovering) on_hover(null)
  }
}
