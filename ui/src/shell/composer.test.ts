import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import type { Account } from '../lib/types'
import { STAY } from './back_nav'
import { MAILTO_AFTER_CLOSE_MS, useComposer } from './composer'

const ACCOUNT = { id: 'a1', email: 'ja@firma.example', name: 'Práca' } as Account
const link = (to: string) => ({ to, cc: '', bcc: '', subject: `pre ${to}`, body: '' })

// Read through a call: the assignments below would narrow the ref's type.
const shown = (c: ReturnType<typeof useComposer>) => c.compose.value

function make(accounts: Account[] = [ACCOUNT]) {
  const toasts: string[] = []
  const outbox = { changed: 0 }
  const c = useComposer({
    accounts: ref(accounts), profile: ref(null), folders: {}, view: ref(null), openRow: ref(null),
    skin: () => undefined, toast: (t) => toasts.push(t), announce: (t) => toasts.push(t), companionNew: () => false, companionSent: () => {},
    refreshList: () => {}, outboxChanged: () => outbox.changed++,
  })
  return { c, toasts, outbox }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

it('mail links that come while a composer is open wait, then each opens 250 ms after the one before closes', async () => {
  const { c, toasts } = make()
  c.open('', { subject: 'Rozpísaná' })
  c.mailto(link('eva@example.org'))
  c.mailto(link('jan@example.org'))
  expect(c.compose.value?.preset.subject).toBe('Rozpísaná')
  expect(toasts).toEqual(Array(2).fill('Nová správa z odkazu sa otvorí po zavretí rozpísanej.'))

  c.compose.value = null
  await nextTick()
  vi.advanceTimersByTime(MAILTO_AFTER_CLOSE_MS - 1)
  expect(c.compose.value).toBeNull()
  vi.advanceTimersByTime(1)
  expect(shown(c)?.preset.to).toBe('eva@example.org')

  // A third link while the first queued one is open waits behind the second.
  c.mailto(link('ema@example.org'))
  c.compose.value = null
  await nextTick()
  vi.advanceTimersByTime(MAILTO_AFTER_CLOSE_MS)
  expect(shown(c)?.preset.to).toBe('jan@example.org')
  c.compose.value = null
  await nextTick()
  vi.advanceTimersByTime(MAILTO_AFTER_CLOSE_MS)
  expect(shown(c)?.preset.to).toBe('ema@example.org')
})

it('a send with news (a missing copy, or a message that may have gone) says it and reloads the outbox that keeps it', () => {
  const { c, toasts, outbox } = make()
  c.sent('')
  expect(outbox.changed).toBe(0)
  c.sent('Správa možno odoslaná: x. Nájdeš ju v Naplánovaných, kde rozhodneš, čo s ňou.')
  expect(toasts).toEqual(['Odoslané', 'Správa možno odoslaná: x. Nájdeš ju v Naplánovaných, kde rozhodneš, čo s ňou.'])
  expect(outbox.changed).toBe(1)
})

it('without an account a mail link says where to add one', () => {
  const { c, toasts } = make([])
  c.mailto(link('eva@example.org'))
  expect(c.compose.value).toBeNull()
  expect(toasts).toEqual(['Na písanie správy najprv pridaj účet (Nastavenia → Účty).'])
})

it('back keeps a composer with a draft open and says how to close it; without one it closes', () => {
  const { c, toasts } = make()
  const [, open, close] = c.back
  c.open('', { subject: 'Rozpísaná' })
  let draft = true
  c.box.value = { hasDraft: () => draft }
  expect(open()).toBeTruthy()
  expect(close()).toBe(STAY)
  expect(shown(c)?.preset.subject).toBe('Rozpísaná')
  expect(toasts).toEqual(['Rozpísaná správa ostáva otvorená — zavrieš ju tlačidlom Zahodiť.'])
  draft = false
  expect(c.hasDraft()).toBe(false)
  close()
  expect(c.compose.value).toBeNull()
  c.box.value = null
  expect(c.hasDraft()).toBe(false)
})
