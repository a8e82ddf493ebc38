// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick } from 'vue'
import AiTab from './AiTab.vue'
import { api } from '../../lib/api'
import type { AiUpdateReport } from '../../lib/api_types'

let host: HTMLElement
afterEach(() => {
  host.remove()
  vi.restoreAllMocks()
})

async function checked(report: AiUpdateReport): Promise<string> {
  vi.spyOn(api, 'aiStatus').mockResolvedValue({ poskytovatelia: [] })
  vi.spyOn(api, 'aiAppleInfo').mockRejectedValue('nie')
  vi.spyOn(api, 'aiRamGb').mockResolvedValue(16)
  vi.spyOn(api, 'aiAktualizacie').mockResolvedValue(report)
  host = document.createElement('div')
  document.body.appendChild(host)
  createApp({ render: () => h(AiTab, { profile: {}, saveMembers: async () => ({}) }) }).mount(host)
  for (let i = 0; i < 4; i++) await nextTick()
  ;[...host.querySelectorAll('button')].find((b) => b.textContent?.includes('Skontrolovať aktualizácie'))!.click()
  for (let i = 0; i < 4; i++) await nextTick()
  return [...host.querySelectorAll('.ai-runtime, .ai-runtime-fault')].map((e) => e.textContent?.replace(/\s+/g, ' ').trim()).join(' | ')
}

const refused = { chyba: 'Ollama: server odpovedal chybou 503', kind: 'ine', text_id: 'ollama_stav' }
const silent = { chyba: 'Ollama neodpovedá — spusti ju alebo skontroluj jej adresu v Nastavenia → AI', kind: 'nedostupne', text_id: 'ai_neodpoveda' }

// A runtime that answered with an error is told by the report's own sentence; one that does not
// answer at all is the runtime that does not run (or is not installed), as before.
it.each([
  ['the version refused', { ollama_bezi: true, ollama_verzia: '', ollama_instalacia: 'linux', ollama_chyba: refused }, 'Ollama | Ollama: server odpovedal chybou 503'],
  ['the list refused', { ollama_bezi: false, ollama_verzia: '0.9.1', ollama_instalacia: 'linux', ollama_chyba: refused }, 'Ollama 0.9.1 | Ollama: server odpovedal chybou 503'],
  ['silent, installed', { ollama_bezi: false, ollama_verzia: '', ollama_instalacia: 'linux', ollama_chyba: silent }, 'Ollama nebeží'],
  ['silent, not installed', { ollama_bezi: false, ollama_verzia: '', ollama_instalacia: '', ollama_chyba: silent }, 'Ollama nie je nainštalovaná'],
  ['running', { ollama_bezi: true, ollama_verzia: '0.9.1', ollama_instalacia: 'linux', ollama_chyba: null }, 'Ollama 0.9.1'],
])('%s', async (_, report, shown) => {
  expect(await checked(report as AiUpdateReport)).toBe(shown)
})
