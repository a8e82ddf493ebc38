// The one script of a relayed mail view (lib/mail_view.ts), built on its own and put into the
// view's document by the program, whose policy admits it by its hash and no other script. The
// frame has an opaque origin: the page cannot reach into it and nothing in it can reach the
// page, so this script puts the message the page sends into the document and tells the page, by
// the number the page gave each link, what the user does there, with the link's text as laid
// out here (only this document has the layout the text is shown in). The page decides
// everything from its own copy; a link is never followed from here. It listens only to the
// frame's parent and answers only the origin that filled it first.
import { shown_text } from '../lib/shown_text'

const NUMBER = 'data-tarvion-link'
const up = window.parent
let page: string | null = null
const tell = (m: unknown) => page !== null && up.postMessage(m, page)

function numbered(e: Event): Element | null {
  for (const n of e.composedPath()) {
    const el = n as Element
    if (el.nodeType === 1 && el.hasAttribute(NUMBER) && el.matches('a[href], area[href]')) return el
  }
  return null
}

const about = (el: Element | null) =>
  el ? { link: Number(el.getAttribute(NUMBER)), href: el.getAttribute('href'), text: el.textContent, shown: shown_text(el) } : { link: -1 }

const height = () => tell({ height: Math.max(document.documentElement.scrollHeight, document.body?.scrollHeight ?? 0) })
const sized = new ResizeObserver(height)

function fill(html: string) {
  const parsed = new DOMParser().parseFromString(html, 'text/html')
  document.head.querySelectorAll('style').forEach((s) => s.remove())
  document.head.append(...parsed.head.querySelectorAll('style'))
  document.body.replaceChildren(...parsed.body.childNodes)
  sized.observe(document.documentElement)
  sized.observe(document.body)
  height()
}

function anchor(id: string) {
  const all = [...document.querySelectorAll('[id], [name]')]
  const el = all.find((e) => e.getAttribute('id') === id) ?? all.find((e) => e.getAttribute('name') === id)
  const still = matchMedia('(prefers-reduced-motion: reduce)').matches
  el?.scrollIntoView({ behavior: still ? 'auto' : 'smooth', block: 'start' })
}

addEventListener('message', (e) => {
  const m = e.data as Record<string, unknown> | null
  if (e.source !== up || !m || typeof m !== 'object') return
  if (page === null) page = e.origin
  if (e.origin !== page) return
  if (typeof m.fill === 'string') fill(m.fill)
  if (typeof m.anchor === 'string') anchor(m.anchor)
})

// Only what the user did: an event a script made is not told.
const on = <K extends keyof WindowEventMap>(name: K, fn: (e: WindowEventMap[K]) => void) =>
  addEventListener(name, (e) => e.isTrusted && fn(e), true)
const take = (e: Event, told: unknown) => {
  e.preventDefault()
  e.stopPropagation()
  tell(told)
}

on('click', (e) => {
  const l = numbered(e)
  if (l && e.button === 0) take(e, { open: about(l) })
})
on('auxclick', (e) => {
  const l = numbered(e)
  if (l && e.button === 1) take(e, { open: about(l) })
})
on('mousedown', (e) => {
  if (e.button === 1 && numbered(e)) e.preventDefault()
})
on('contextmenu', (e) => {
  const l = numbered(e)
  if (l) take(e, { menu: about(l) })
})
on('submit', (e) => take(e, { form: true }))
const over = (e: Event) => tell({ over: about(numbered(e)) })
const out = (e: MouseEvent | FocusEvent) => !e.relatedTarget && tell({ over: about(null) })
on('mouseover', over)
on('focusin', over)
on('mouseout', out)
on('focusout', out)
on('keydown', (e) =>
  tell({ key: { key: e.key, code: e.code, altKey: e.altKey, ctrlKey: e.ctrlKey, metaKey: e.metaKey, shiftKey: e.shiftKey, repeat: e.repeat } }),
)
