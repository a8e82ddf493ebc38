// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { set_bridge } from './bridge'
import { confirmation_open, answer_confirmation } from './confirm'
import { guard_mail_links, hovered_link, set_link_hooks, sheet_link } from './link_guard'

const invoked: [string, unknown][] = []
// The back end's word on a host, as posud_odkazu answers (none: it cannot answer).
let verdict: unknown = undefined
set_bridge({
  invoke: async (cmd, args) => {
    invoked.push([cmd, args])
    return cmd === 'posud_odkazu' ? verdict : undefined
  },
  listen: () => () => {},
})
/** What was opened: the opener's calls, not the questions put to the back end. */
const opened = () => invoked.filter(([cmd]) => cmd.startsWith('plugin:opener'))
const settle = () => new Promise((r) => setTimeout(r, 0))

function mount(html: string) {
  const host = document.createElement('div')
  document.body.appendChild(host)
  const root = host.attachShadow({ mode: 'open' })
  root.innerHTML = html
  const off = guard_mail_links(root)
  return { root, off, host }
}
afterEach(() => {
  document.body.replaceChildren()
  invoked.length = 0
})

it('a look-alike link asks first and opens nothing when declined', async () => {
  const { root, off } = mount('<a href="https://zly.example/x"><b>www.banka.sk</b></a>')
  const a = root.querySelector('a')!
  const click = new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0 })
  a.querySelector('b')!.dispatchEvent(click)
  expect(click.defaultPrevented).toBe(true)
  await settle()
  expect(confirmation_open()?.nadpis).toBe('Odkaz vedie inam, než ukazuje')
  answer_confirmation(false)
  await settle()
  expect(opened()).toEqual([])
  off()
})

// The back end decides by the one rule for look-alikes and sites: a public suffix in the text
// is nobody's site, and a host in any script that reads as Latin imitates.
it.each([
  ['<a href="https://x.github.io/prihlasenie">github.io</a>', { podozrive: false, unicode: 'x.github.io', ina_stranka: true }, 'Odkaz vedie inam, než ukazuje'],
  ['<a href="https://xn--4l8aa2c0bjc.com/">tu</a>', { podozrive: true, unicode: 'ꓑꓮꓬꓑꓮꓡ.com', ina_stranka: false }, 'Adresa môže napodobňovať inú stránku'],
])('%s asks by the back end\'s word', async (html, word, title) => {
  verdict = word
  const { root, off } = mount(html)
  root.querySelector('a')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }))
  await settle()
  expect(confirmation_open()?.nadpis).toBe(title)
  answer_confirmation(false)
  await settle()
  expect(opened()).toEqual([])
  expect(invoked[0][0]).toBe('posud_odkazu')
  verdict = undefined
  off()
})

it('a plain link opens through the opener; a form only reports', async () => {
  const reports: string[] = []
  set_link_hooks({ report: (t) => reports.push(t) })
  const { root, off } = mount('<a href="https://banka.sk/">banka.sk</a><form><button>Poslať</button></form>')
  root.querySelector('a')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }))
  await new Promise((r) => setTimeout(r, 0))
  expect(opened()).toEqual([['plugin:opener|open_url', { url: 'https://banka.sk/' }]])
  const submit = new Event('submit', { bubbles: true, cancelable: true })
  root.querySelector('form')!.dispatchEvent(submit)
  expect(submit.defaultPrevented).toBe(true)
  expect(reports).toEqual(['Formulár v e-maile sa z bezpečnostných dôvodov neodosiela.'])
  off()
})

it('hover and context menu fill the shared values; removing the guard clears the hover', () => {
  const { root, off } = mount('<a href="mailto:eva@x.sk?cc=jan@x.sk">Eva</a>')
  const a = root.querySelector('a')!
  a.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }))
  expect(hovered_link.get()?.druh).toBe('mailto')
  const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
  a.dispatchEvent(menu)
  expect(menu.defaultPrevented).toBe(true)
  expect(sheet_link.get()?.host).toBe('eva@x.sk')
  off()
  expect(hovered_link.get()).toBeNull()
  sheet_link.set(null)
})

it('a long press opens the sheet and swallows the click that follows', async () => {
  vi.useFakeTimers()
  const { root, off } = mount('<a href="https://banka.sk/">banka.sk</a>')
  const a = root.querySelector('a')!
  const touch = (type: string, touches: unknown[]) => {
    const e = new Event(type, { bubbles: true, cancelable: true }) as Event & { touches: unknown[] }
    Object.defineProperty(e, 'touches', { value: touches })
    a.dispatchEvent(e)
    return e
  }
  touch('touchstart', [{ clientX: 5, clientY: 5 }])
  vi.advanceTimersByTime(530)
  expect(sheet_link.get()?.host).toBe('banka.sk')
  expect(touch('touchend', []).defaultPrevented).toBe(true)
  a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }))
  vi.useRealTimers()
  await new Promise((r) => setTimeout(r, 0))
  expect(opened()).toEqual([])
  off()
  sheet_link.set(null)
})

it.each([
  [false, 'smooth'],
  [true, 'auto'],
])('an anchor of the message scrolls to its place, without gliding when less motion is asked (%s)', (reduce, behavior) => {
  const scrolls: unknown[] = []
  const before = window.matchMedia
  window.matchMedia = ((q: string) => ({ matches: reduce && q === '(prefers-reduced-motion: reduce)' })) as typeof window.matchMedia
  const { root, off } = mount('<a href="#dole">dole</a><p id="dole">Tu</p>')
  root.querySelector('p')!.scrollIntoView = (o?: boolean | ScrollIntoViewOptions) => void scrolls.push(o)
  root.querySelector('a')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0 }))
  window.matchMedia = before
  expect(scrolls).toEqual([{ behavior, block: 'start' }])
  off()
})
