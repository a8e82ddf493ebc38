// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick } from 'vue'
import OutboxList from './OutboxList.vue'
import SnoozeList from '../snoozed/SnoozeList.vue'
import { api } from '../../lib/api'
import type { OutboxListRow, Profile } from '../../lib/types'

let host: HTMLElement
const mount = (component: object, props: Record<string, unknown>) => {
  host = document.createElement('div')
  document.body.appendChild(host)
  createApp({ render: () => h(component, props) }).mount(host)
}
afterEach(() => {
  host.remove()
  vi.restoreAllMocks()
})
const flush = async () => {
  for (let i = 0; i < 4; i++) await nextTick()
}
const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!

const failed: OutboxListRow = { id: 7, account_id: 'a1', to: [], subject: '', send_at: '2030-01-01T08:00:00+00:00', status: 'chyba', error: 'SMTP: 550', pokusy: 2 }

it('a failed entry shows its attempt and error; its actions call the outbox commands by id', async () => {
  const sendNow = vi.spyOn(api, 'outboxSendNow').mockResolvedValue(null)
  const cancel = vi.spyOn(api, 'outboxCancel').mockResolvedValue(null)
  const read = vi.spyOn(api, 'outboxMessage').mockResolvedValue({ to: ['jan@x.sk'], subject: 'S', html: '<p>x</p>', in_reply_to: '' })
  const toasts: string[] = []
  const edits: unknown[][] = []
  let changed = 0
  mount(OutboxList, {
    rows: [failed], accounts: [],
    onToast: (t: string) => toasts.push(t), onChanged: () => changed++, onEdit: (...a: unknown[]) => edits.push(a),
  })
  const text = host.textContent ?? ''
  expect(text).toContain('(bez adresáta)')
  expect(text).toContain('(bez predmetu)')
  expect(text).toContain('Zlyhalo (2. pokus): SMTP: 550 · ďalší pokus')
  expect(host.querySelector('.row')?.classList.contains('unread')).toBe(true)

  button('Odoslať teraz').click()
  await flush()
  expect(sendNow).toHaveBeenCalledWith(7)
  expect(toasts).toEqual(['Odoslané'])
  // "Upraviť" leaves the entry planned: the composer replaces it only when the edit is planned or sent.
  button('Upraviť').click()
  await flush()
  expect(read).toHaveBeenCalledWith(7)
  expect(cancel).not.toHaveBeenCalled()
  expect(edits).toEqual([[{ to: ['jan@x.sk'], subject: 'S', html: '<p>x</p>', in_reply_to: '' }, 'a1', { id: 7, sendAt: '2030-01-01T08:00:00+00:00' }]])
  expect(changed).toBe(1)
})

it('"Odoslať teraz" whose copy could not be stored says so instead of "Odoslané"', async () => {
  const why = 'Správa bola odoslaná, ale jej kópia sa neuložila — priečinok odoslanej pošty: spojenie odmietnuté'
  vi.spyOn(api, 'outboxSendNow').mockResolvedValue({ kopia_chyba: why })
  const toasts: string[] = []
  mount(OutboxList, { rows: [failed], accounts: [], onToast: (t: string) => toasts.push(t) })
  button('Odoslať teraz').click()
  await flush()
  expect(toasts).toEqual([why])
})

const maybe: OutboxListRow = {
  id: 9, account_id: 'a1', to: ['jan@x.sk'], subject: 'Ponuka', send_at: '2030-01-01T08:00:00+00:00', status: 'možno odoslaná',
  error: 'Odosielanie sa prerušilo (Tarvion sa ukončil) a v priečinku odoslanej pošty nie je; server ju možno prijal.', pokusy: 0,
}

it('a message that may have gone says so and offers sending it anyway (asked twice), keeping it as sent, or discarding it', async () => {
  const sendNow = vi.spyOn(api, 'outboxSendNow').mockResolvedValue(null)
  const keep = vi.spyOn(api, 'outboxKeepSent').mockResolvedValue(null)
  const cancel = vi.spyOn(api, 'outboxCancel').mockResolvedValue(null)
  const toasts: string[] = []
  mount(OutboxList, { rows: [maybe], accounts: [], onToast: (t: string) => toasts.push(t) })
  const text = host.textContent ?? ''
  expect(text).toContain('Možno odoslaná')
  expect(text).toContain('server ju možno prijal. Sama sa znova neodošle: over u adresáta, či prišla, a rozhodni.')
  expect([...host.querySelectorAll('.outbox-actions button')].map((b) => b.textContent?.trim())).toEqual(['Odoslať aj tak', 'Ponechať ako odoslanú', 'Zahodiť'])
  expect(host.querySelector('.row')?.getAttribute('data-status')).toBe('možno odoslaná')

  button('Odoslať aj tak').click()
  await flush()
  expect(sendNow).not.toHaveBeenCalled()
  button('Naozaj odoslať znova? Adresát ju môže dostať dvakrát.').click()
  await flush()
  expect(sendNow).toHaveBeenCalledWith(9)
  button('Ponechať ako odoslanú').click()
  await flush()
  expect(keep).toHaveBeenCalledWith(9)
  button('Zahodiť').click()
  await flush()
  expect(cancel).toHaveBeenCalledWith(9)
  expect(toasts).toEqual(['Odoslané', 'Ponechané ako odoslané', 'Zahodené'])
})

it('a refused message gives its reason and is sent again only by hand; one on its way offers nothing; a missing copy can be stored', async () => {
  const refused: OutboxListRow = { ...failed, id: 3, status: 'odmietnutá', error: 'SMTP: správu nedostal nikto: server odmietol adresáta „x@y.sk“ (550): No such user', pokusy: 1 }
  const sending: OutboxListRow = { ...failed, id: 4, status: 'odosiela sa', error: '' }
  const copy: OutboxListRow = { ...failed, id: 5, status: 'odoslané', error: 'Správa bola odoslaná, ale jej kópia sa neuložila — x' }
  const sendNow = vi.spyOn(api, 'outboxSendNow').mockResolvedValue(null)
  mount(OutboxList, { rows: [refused, sending, copy], accounts: [] })
  const rows = [...host.querySelectorAll('.row')]
  expect(rows[0].textContent).toContain('Odmietnutá')
  expect(rows[0].textContent).toContain('Server správu odmietol, sama sa znova neodošle: SMTP: správu nedostal nikto')
  expect(rows[1].textContent).toContain('Odosiela sa')
  expect(rows[1].querySelectorAll('button').length).toBe(0)
  expect(rows[2].textContent).toContain('Správa bola odoslaná, ale jej kópia sa neuložila — x · ďalší pokus o kópiu')
  button('Odoslať znova').click()
  await flush()
  button('Uložiť kópiu teraz').click()
  await flush()
  expect(sendNow.mock.calls).toEqual([[3], [5]])
})

it('an empty outbox says so', () => {
  mount(OutboxList, { rows: [], accounts: [] })
  expect(host.textContent).toContain('Nič naplánované')
})

it('snoozed entries come soonest first and "Vrátiť" wakes one by account and Message-ID', async () => {
  const back = { version: 1, snoozes: [] } as unknown as Profile
  const wake = vi.spyOn(api, 'snoozeWake').mockResolvedValue(back)
  const profile = {
    snoozes: [
      { account: 'éva@x.sk', message_id: 'late@x', folder: '', subject: 'Neskôr', from: 'Jana', until: '2030-02-01T00:00:00+00:00', created_at: '' },
      { account: 'éva@x.sk', message_id: 'soon@x', folder: '', subject: '', from: 'Peter', until: '2030-01-01T00:00:00+00:00', created_at: '' },
    ],
  } as unknown as Profile
  const got: Profile[] = []
  mount(SnoozeList, { profile, onProfile: (p: Profile) => got.push(p) })
  const subjects = [...host.querySelectorAll('.subject')].map((e) => e.textContent)
  expect(subjects).toEqual(['(bez predmetu)', 'Neskôr'])
  host.querySelector<HTMLButtonElement>('.row button')!.click()
  await flush()
  expect(wake).toHaveBeenCalledWith('éva@x.sk', 'soon@x')
  expect(got).toEqual([back])
})
