// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, reactive, shallowRef } from 'vue'
import SettingsSection from './SettingsSection.vue'
import { api } from '../../lib/api'
import { WINDOW_CONTEXT, type WindowContext } from '../../shell/window_context'
import { failure_places } from '../../lib/failure_places'
import type { Account, Profile } from '../../lib/types'

const account = (id: string, email: string) => ({ id, email, name: '', imap_host: 'imap.x.sk', imap_port: 993, smtp_host: 'smtp.x.sk', smtp_port: 465, color: '#123456' }) as Account

let host: HTMLElement
afterEach(() => {
  host?.remove()
  vi.restoreAllMocks()
})

function mount(active: string, ctx: WindowContext | null) {
  host = document.createElement('div')
  document.body.appendChild(host)
  const app = createApp({
    render: () =>
      h(SettingsSection, {
        active, profile: reactive<Profile>({}), version: '', appearanceChanged: false,
        saveRules: async () => null, saveMembers: async () => ({}),
      }),
  })
  if (ctx) app.provide(WINDOW_CONTEXT, ctx)
  app.mount(host)
}

it('the accounts section takes the accounts from the window and hands what is done to them back to it', async () => {
  vi.spyOn(api, 'predvolenyMailStav').mockRejectedValue('nie')
  const done: string[] = []
  const accounts = shallowRef([account('a1', 'ja@firma.sk')])
  mount('accounts', {
    accounts,
    missing: shallowRef(['a1']),
    toast: () => {},
    compose: () => {},
    editAccount: (a) => done.push(`edit ${a.id}`),
    addAccount: () => done.push('add'),
    accountsChanged: () => done.push('changed'),
    failures: failure_places(new EventTarget()),
  })
  await nextTick()
  expect(host.querySelector('.acc-title')?.textContent).toContain('chýba heslo')
  // An account the window loads later shows without the section being opened again.
  accounts.value = [...accounts.value, account('a2', 'ja@doma.sk')]
  await nextTick()
  expect([...host.querySelectorAll('.acc-servers')].map((e) => e.textContent?.split(' · ')[0])).toEqual(['ja@firma.sk', 'ja@doma.sk'])
  const buttons = [...host.querySelectorAll('button')]
  buttons.filter((b) => b.textContent === 'Upraviť')[1].click()
  buttons.find((b) => b.textContent?.includes('Pridať poštový účet'))!.click()
  expect(done).toEqual(['edit a2', 'add'])
})

it('a section mounted outside the window says so instead of showing no accounts', () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  expect(() => mount('accounts', null)).toThrow('no window context')
})
