// The guard on every rendered message: no link, form or context menu of received mail acts by
// itself. Links are analysed (links.ts) and opened only through open_link, which asks first when
// a web link looks deceptive. The two shared values (the link under the pointer and the link of
// the sheet) drive the status line and the link sheet that the main window mounts once.

import { ask_confirmation } from './confirm'
import { error_text, invoke_command } from './invoke'
import { analyze_link, claimed_text_host, parse_mailto, real_host, with_verdict, type HostVerdict, type LinkInfo, type MailtoRecord } from './links'
import { open_url } from './opener'

// ---- shared values -------------------------------------------------------------------------

type Watcher = (v: LinkInfo | null) => void

function shared() {
  let value: LinkInfo | null = null
  const watchers = new Set<Watcher>()
  return {
    get: () => value,
    set(v: LinkInfo | null) {
      value = v
      watchers.forEach((w) => w(v))
    },
    watch(w: Watcher): () => void {
      watchers.add(w)
      w(value)
      return () => watchers.delete(w)
    },
  }
}

export const hovered_link = shared()
export const sheet_link = shared()

// ---- hooks the main window sets -------------------------------------------------------------

const hooks: { report: (text: string) => void; mailto: (m: MailtoRecord) => void } = {
  report: () => {},
  mailto: () => {},
}

export function set_link_hooks(h: Partial<typeof hooks>): void {
  Object.assign(hooks, h)
}

export const report = (text: string) => hooks.report(text)

// ---- opening -------------------------------------------------------------------------------

/** A web link with the back end's word on it; the front end's own view when there is none. */
export async function checked_link(info: LinkInfo): Promise<LinkInfo> {
  if (info.druh !== 'web') return info
  let url: URL
  try {
    url = new URL(info.href)
  } catch {
    return info
  }
  const claimed = claimed_text_host(info.text, url)
  try {
    const v = await invoke_command<HostVerdict>('posud_odkazu', { host: url.hostname, tvrdi: claimed ?? '' })
    return v && typeof v === 'object' && typeof v.podozrive === 'boolean' ? with_verdict(info, v, claimed) : info
  } catch {
    return info
  }
}

/** Shows `info` in `value` at once, and again with the back end's word while it is still the one shown. */
export function show_checked(value: ReturnType<typeof shared>, info: LinkInfo | null): void {
  value.set(info)
  if (info?.druh === 'web')
    void checked_link(info).then((v) => {
      if (value.get() === info && v !== info) value.set(v)
    })
}

const LOOKALIKE_EXAMPLE = '„аррӏе.com“ s cyrilikou namiesto „apple.com“'

/** Opens `info` through the check; `pokoj_ms`: how long its question takes no click (ConfirmRequest). */
export async function open_link(first: LinkInfo, from_sheet = false, pokoj_ms = 0): Promise<void> {
  // From the sheet the user has seen its warnings, which carried the back end's word.
  const info = from_sheet ? first : await checked_link(first)
  switch (info.druh) {
    case 'kotva':
      return
    case 'neplatny':
      report('Odkaz nemá platnú adresu, neotvára sa.')
      return
    case 'zakazany':
      report('Odkaz typu „' + info.schema.replace(/:$/, '') + '“ sa z bezpečnostných dôvodov neotvára.')
      return
    case 'mailto':
      hooks.mailto(parse_mailto(info.href))
      return
    case 'tel':
      try {
        await open_url(info.href)
      } catch (e) {
        report('Telefón sa nepodarilo otvoriť: ' + error_text(e))
      }
      return
  }
  if (!from_sheet) {
    if (info.idn?.podozrive && !info.tvrdi && !info.meno) {
      const ok = await ask_confirmation({
        nadpis: 'Adresa môže napodobňovať inú stránku',
        text:
          'Doména je napísaná aj inými písmenami než latinkou (' +
          info.idn.pisma.join(', ') +
          '). Takto podvodníci robia adresy, ktoré vyzerajú ako známa stránka, napr. ' +
          LOOKALIKE_EXAMPLE +
          '. Otvor ju, len ak odosielateľovi dôveruješ.',
        riadky: [
          { popis: 'Ako vyzerá', hodnota: info.idn.unicode },
          { popis: 'Skutočná adresa', hodnota: info.ciel?.href ?? info.href },
        ],
        ano: 'Otvoriť aj tak',
        nebezpecne: true,
        pokoj_ms,
      })
      if (!ok) return
    } else if (info.tvrdi || info.meno) {
      const text = info.tvrdi
        ? 'Text odkazu ukazuje ' + info.tvrdi + ', ale v skutočnosti vedie na ' + real_host(info) +
          '. Takto často vyzerá podvodný e-mail. Otvor ho, len ak odosielateľovi dôveruješ.'
        : 'Adresa má pred skutočnou doménou vložené „' + info.meno + '@“ — častý trik, aby odkaz vyzeral ako iná stránka. Skutočná doména je ' +
          info.host + '.'
      const riadky = []
      if (info.text) riadky.push({ popis: 'Text odkazu', hodnota: info.text })
      riadky.push({ popis: 'Skutočná adresa', hodnota: info.href })
      if (info.ciel) riadky.push({ popis: 'Presmeruje na', hodnota: info.ciel.href })
      const ok = await ask_confirmation({
        nadpis: 'Odkaz vedie inam, než ukazuje',
        text,
        riadky,
        ano: 'Otvoriť skutočnú adresu',
        nebezpecne: true,
        pokoj_ms,
      })
      if (!ok) return
    }
  }
  try {
    await open_url(info.href)
  } catch (e) {
    report('Prehliadač sa nepodarilo otvoriť: ' + error_text(e))
  }
}

// ---- the guard -----------------------------------------------------------------------------

const LONG_PRESS_MS = 520
const SUPPRESS_MS = 400

// A message's view is a document of its own (another realm, other Element and Node), so
// nodes are told by their type, never by instanceof.
const is_element = (n: unknown): n is Element => !!n && (n as Node).nodeType === 1

/** Whether `el` is a link of a message: an `a` or `area` with an address. */
export function is_link(el: Element | null): el is Element {
  if (!el) return false
  const tag = el.tagName.toUpperCase()
  return (tag === 'A' || tag === 'AREA') && el.hasAttribute('href')
}

function link_on_path(e: Event): Element | null {
  for (const n of e.composedPath()) if (is_element(n) && is_link(n)) return n
  return null
}

/** The id or name an anchor link goes to. */
function anchor_id(info: LinkInfo): string {
  const id = info.href.slice(1)
  try {
    return decodeURIComponent(id)
  } catch {
    return id
  }
}

function scroll_to_anchor(root: ShadowRoot | Element | Document, id: string) {
  if (!id) return
  const all = [...root.querySelectorAll('[id], [name]')]
  const el = all.find((e) => e.getAttribute('id') === id) ?? all.find((e) => e.getAttribute('name') === id)
  // A script's smooth scroll is not held back by the page's reduced-motion styles: asked here.
  const still = el?.ownerDocument.defaultView?.matchMedia?.('(prefers-reduced-motion: reduce)').matches
  el?.scrollIntoView({ behavior: still ? 'auto' : 'smooth', block: 'start' })
}

/** What activating a link read as `info` does: an anchor scrolls (`scroll` to its id), any other link goes through open_link. */
export function activate_link_info(info: LinkInfo, scroll: (id: string) => void, pokoj_ms = 0): void {
  if (info.druh === 'kotva') scroll(anchor_id(info))
  else void open_link(info, false, pokoj_ms)
}

/** What activating `link` of a message's view `root` does. */
export function activate_link(root: ShadowRoot | Element | Document, link: Element, pokoj_ms = 0): void {
  activate_link_info(analyze_link(link), (id) => scroll_to_anchor(root, id), pokoj_ms)
}

export const FORM_REFUSED = 'Formulár v e-maile sa z bezpečnostných dôvodov neodosiela.'


/** The link under the pointer or the focus inside `root`, on the status line; said once per change. */
function link_hover(root: ShadowRoot | Element | Document) {
  let hoveredEl: Element | null = null
  let setHover = false
  const hover = (el: Element | null) => {
    if (el === hoveredEl && setHover) return
    hoveredEl = el
    setHover = true
    show_checked(hovered_link, el ? analyze_link(el) : null)
  }
  const clear = () => {
    if (!setHover) return
    hoveredEl = null
    setHover = false
    hovered_link.set(null)
  }
  const contains = (t: EventTarget | null) => !!t && typeof (t as Node).nodeType === 'number' && (root === t || root.contains(t as Node))
  const onOver = (e: Event) => hover(link_on_path(e))
  const onOut = (e: Event) => {
    const to = (e as MouseEvent | FocusEvent).relatedTarget
    if (!contains(to)) clear()
  }
  return { onOver, onOut, clear }
}

/**
 * A long press on a link opens its sheet (the pointer's status line goes); a finger that moves
 * first is a scroll. The click the touch ends in is not taken as one.
 */
function link_long_press(clearHover: () => void) {
  let timer: ReturnType<typeof setTimeout> | null = null
  let start: { x: number; y: number } | null = null
  let longPressed = false
  let suppressUntil = 0

  const cancel = () => {
    if (timer) clearTimeout(timer)
    timer = null
  }
  const onTouchStart = (e: Event) => {
    const te = e as TouchEvent
    cancel()
    longPressed = false
    if (te.touches.length !== 1) return
    const link = link_on_path(e)
    if (!link) return
    start = { x: te.touches[0].clientX, y: te.touches[0].clientY }
    timer = setTimeout(() => {
      timer = null
      clearHover()
      show_checked(sheet_link, analyze_link(link))
      try {
        navigator.vibrate?.(12)
      } catch {
        /* no vibration here */
      }
      longPressed = true
    }, LONG_PRESS_MS)
  }
  const onTouchMove = (e: Event) => {
    const t = (e as TouchEvent).touches[0]
    if (!timer || !start || !t) return
    if (Math.abs(t.clientX - start.x) > 10 || Math.abs(t.clientY - start.y) > 10) cancel()
  }
  const onTouchEnd = (e: Event) => {
    cancel()
    if (longPressed) {
      longPressed = false
      suppressUntil = Date.now() + SUPPRESS_MS
      if (e.cancelable) e.preventDefault()
    }
  }
  /** Whether a click now is the end of a long press. */
  const swallowing = () => Date.now() < suppressUntil
  return { onTouchStart, onTouchMove, onTouchEnd, cancel, swallowing }
}

/**
 * Every way a message's links can be followed inside `root` (click, middle click, context menu,
 * long press, a form's submit) goes through the guard; the answer takes the guard off again.
 */
export function guard_mail_links(root: ShadowRoot | Element | Document): () => void {
  const hover = link_hover(root)
  const press = link_long_press(hover.clear)

  const onClick = (e: Event) => {
    const me = e as MouseEvent
    if (e.type === 'click' && me.button !== 0) return
    if (e.type === 'auxclick' && me.button !== 1) return
    const link = link_on_path(e)
    if (!link) return
    e.preventDefault()
    e.stopPropagation()
    if (press.swallowing()) return
    activate_link(root, link)
  }
  const onMouseDown = (e: Event) => {
    if ((e as MouseEvent).button === 1 && link_on_path(e)) e.preventDefault()
  }
  const onSubmit = (e: Event) => {
    e.preventDefault()
    report(FORM_REFUSED)
  }
  const onContext = (e: Event) => {
    const link = link_on_path(e)
    if (!link) return
    e.preventDefault()
    e.stopPropagation()
    show_checked(sheet_link, analyze_link(link))
  }

  const listeners: [string, EventListener, AddEventListenerOptions][] = [
    ['click', onClick, { capture: true }],
    ['auxclick', onClick, { capture: true }],
    ['mousedown', onMouseDown, { capture: true }],
    ['submit', onSubmit, { capture: true }],
    ['mouseover', hover.onOver, { capture: true }],
    ['focusin', hover.onOver, { capture: true }],
    ['mouseout', hover.onOut, { capture: true }],
    ['focusout', hover.onOut, { capture: true }],
    ['contextmenu', onContext, { capture: true }],
    ['touchstart', press.onTouchStart, { capture: true, passive: true }],
    ['touchmove', press.onTouchMove, { capture: true, passive: true }],
    ['touchend', press.onTouchEnd, { capture: true, passive: false }],
    ['touchcancel', press.cancel, { capture: true }],
  ]
  for (const [name, fn, opts] of listeners) root.addEventListener(name, fn, opts)
  return () => {
    for (const [name, fn, opts] of listeners) root.removeEventListener(name, fn, opts)
    press.cancel()
    hover.clear()
  }
}

// ---- clipboard -----------------------------------------------------------------------------

export async function copy_to_clipboard(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text)
    return true
  } catch {
    /* fall back to the copy command */
  }
  try {
    const area = document.createElement('textarea')
    area.value = text
    area.readOnly = true
    area.style.position = 'fixed'
    area.style.opacity = '0'
    document.body.appendChild(area)
    area.select()
    const ok = document.execCommand('copy')
    area.remove()
    return ok
  } catch {
    return false
  }
}
