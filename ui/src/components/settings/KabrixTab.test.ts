// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, reactive } from 'vue'
import KabrixTab from './KabrixTab.vue'
import { api } from '../../lib/api'
import type { Account, Profile } from '../../lib/types'

let host: HTMLElement
const events: string[] = []
function mount(profile: Profile, accounts: Account[] = []) {
  const p = reactive(profile)
  host = document.createElement('div')
  document.body.appendChild(host)
  createApp({
    render: () =>
      h(KabrixTab, {
        profile: p,
        accounts,
        onUpdated: (n: Profile) => (events.push('updated'), Object.assign(p, n)),
        onAccounts: () => events.push('accounts'),
      }),
  }).mount(host)
  return p
}
afterEach(() => {
  host.remove()
  events.length = 0
  vi.restoreAllMocks()
  vi.useRealTimers()
})
const flush = async () => {
  for (let i = 0; i < 8; i++) await nextTick()
}
const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!
const paired: Profile = { kabrix: { url: 'https://api.firma.test', nazov: 'Firma', pouzivatel: 'jana@firma.test', google_kontakty: true } }
const ja = { pouzivatel: { id: 1, meno: 'Jana', email: 'jana@firma.test' }, instancia: { url: 'https://api.firma.test', nazov: 'Firma', verzia: '2.130.0' }, firmy: [] }

function quiet() {
  vi.spyOn(api, 'contactsCounts').mockResolvedValue({ zdroje: { kabrix: 2 }, google_dovod: '' })
  vi.spyOn(api, 'kabrixPostaUcty').mockResolvedValue([])
}

it('a failing status while paired keeps the paired view and offers pairing again', async () => {
  quiet()
  vi.spyOn(api, 'kabrixStav').mockRejectedValue('Neplatný token')
  mount(structuredClone(paired))
  await flush()
  expect(host.querySelector('.kabrix-connection')?.textContent).toBe('Neplatný token')
  expect(host.querySelector('.kabrix-pair')?.textContent).toContain('Spojenie nefunguje (token mohol byť zrušený, napr. po zmene hesla). Spáruj znova — netreba odpájať.')
  expect((host.querySelector('.kabrix-url') as HTMLInputElement).value).toBe('https://api.firma.test')
})

it('the accounts plan: all picked at first, one left out, the import sends the rest and reloads', async () => {
  quiet()
  vi.spyOn(api, 'kabrixStav').mockResolvedValue(ja)
  vi.spyOn(api, 'kabrixZariadenia').mockResolvedValue([])
  vi.spyOn(api, 'kabrixUctyPrehlad').mockResolvedValue({
    kabrix_url: 'https://api.firma.test',
    pouzivatel: 'jana@firma.test',
    plan: [
      { id: 11, nazov: 'Práca', email: 'jana@firma.test', imap_host: 'imap.firma.test', smtp_host: 'smtp.firma.test', stav: 'ok', poznamka: null, akcia: 'novy' },
      { id: 12, nazov: '', email: 'ja@gmail.test', imap_host: 'imap.g', smtp_host: 'smtp.g', stav: 'chyba', poznamka: 'zlé heslo', akcia: 'rovnaky' },
    ],
  })
  const imported = vi.spyOn(api, 'kabrixImportUcty').mockResolvedValue(['Práca: pridaný'])
  vi.spyOn(api, 'getProfile').mockResolvedValue(structuredClone(paired))
  mount(structuredClone(paired))
  await flush()
  button('Z Kabrixa do tohto zariadenia…').click()
  await flush()
  const plan = host.querySelector('.kabrix-plan')!.textContent!
  expect(plan).toContain('api.firma.test · jana@firma.test →')
  expect(plan).toContain('2 účty')
  expect(plan).toContain('pridá sa')
  expect(plan).toContain('už je tu, len overí')
  expect(plan).toContain('chyba pri overení')
  const boxes = host.querySelectorAll<HTMLInputElement>('.kabrix-plan input[type=checkbox]')
  expect([...boxes].map((b) => b.checked)).toEqual([true, true])
  boxes[1].click()
  await flush()
  button('Preniesť 1 účet').click()
  await flush()
  expect(imported).toHaveBeenCalledWith([11])
  expect(host.querySelector('.kabrix-ok')?.textContent).toBe('Práca: pridaný')
  expect(events).toEqual(['updated', 'accounts'])
  expect(host.querySelector('.kabrix-plan')).toBeNull()
})

it('another device: a second click after 6 s only arms again; within them it revokes and reloads the list', async () => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] })
  quiet()
  const stav = vi.spyOn(api, 'kabrixStav').mockResolvedValue(ja)
  vi.spyOn(api, 'kabrixZariadenia').mockResolvedValue([
    { id: 1, nazov: 'Tento', toto: true },
    { id: 2, nazov: 'Mobil', sparovane_at: '2026-01-01 08:00:00', posledne_at: null },
  ])
  const revoke = vi.spyOn(api, 'kabrixZariadenieZrusit').mockResolvedValue(structuredClone(paired))
  mount(structuredClone(paired))
  await flush()
  const row = () => host.querySelector('.kabrix-device-row[data-id="2"]')!
  const rowButton = (text: string) => [...row().querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!
  rowButton('Zrušiť prístup').click()
  await flush()
  expect(rowButton('Naozaj zrušiť')).toBeTruthy()
  vi.advanceTimersByTime(6000)
  await flush()
  rowButton('Zrušiť prístup').click()
  await flush()
  expect(revoke).not.toHaveBeenCalled()
  rowButton('Naozaj zrušiť').click()
  await flush()
  expect(revoke).toHaveBeenCalledWith(2, false)
  expect(host.querySelector('.kabrix-ok')?.textContent).toBe('Zariadenie „Mobil“ už nemá prístup.')
  expect(stav).toHaveBeenCalledTimes(2)
})

it('the Google switch turned on refreshes the contacts and reports the counts', async () => {
  quiet()
  vi.spyOn(api, 'kabrixStav').mockResolvedValue(ja)
  vi.spyOn(api, 'kabrixZariadenia').mockResolvedValue([])
  vi.spyOn(api, 'kabrixGoogleKontaktySet').mockResolvedValue({ kabrix: { ...paired.kabrix, google_kontakty: true } })
  const contacts = vi.spyOn(api, 'kabrixImportKontakty').mockResolvedValue(3)
  mount({ kabrix: { ...paired.kabrix, google_kontakty: false } })
  await flush()
  ;(host.querySelector('.kabrix-google input') as HTMLInputElement).click()
  await flush()
  expect(api.kabrixGoogleKontaktySet).toHaveBeenCalledWith(true)
  expect(contacts).toHaveBeenCalled()
  expect(host.querySelector('.kabrix-ok')?.textContent).toBe('Kontakty obnovené: Kabrix 2, Google 0.')
})
