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
  const cancel = vi.spyOn(api, 'outboxCancel').mockResolvedValue({ to: ['jan@x.sk'], subject: 'S', html: '<p>x</p>', in_reply_to: '' })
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
  button('Upraviť').click()
  await flush()
  expect(cancel).toHaveBeenCalledWith(7)
  expect(edits).toEqual([[{ to: ['jan@x.sk'], subject: 'S', html: '<p>x</p>', in_reply_to: '' }, 'a1']])
  expect(changed).toBe(2)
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
