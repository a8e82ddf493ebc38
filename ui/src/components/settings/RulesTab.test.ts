// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest'
import { createApp, h, nextTick, reactive } from 'vue'
import RulesTab from './RulesTab.vue'
import type { Profile } from '../../lib/types'

let host: HTMLElement
afterEach(() => host.remove())

function mount(profile: Profile) {
  host = document.createElement('div')
  document.body.appendChild(host)
  let changes = 0
  createApp({ render: () => h(RulesTab, { profile, accounts: [], save: async () => null, onChanged: () => changes++ }) }).mount(host)
  return () => changes
}

it('the score switched off disables the threshold and keeps its value; opening fills the spam defaults', async () => {
  const profile = reactive<Profile>({ spam: { pravidla: [], skore: true, prah: 8 } })
  const changes = mount(profile)
  const prah = host.querySelector<HTMLSelectElement>('.spam-prah')!
  expect(prah.disabled).toBe(false)
  host.querySelector<HTMLInputElement>('.spam-score input')!.click()
  await nextTick()
  expect(prah.disabled).toBe(true)
  expect(prah.value).toBe('8')
  expect(profile.spam).toEqual({ pravidla: [], skore: false, prah: 8 })
  expect(changes()).toBe(1)

  host.remove()
  const fresh = reactive<Profile>({})
  mount(fresh)
  expect(fresh.spam).toEqual({ pravidla: [], skore: true, prah: 5 })
  expect(fresh.rules).toEqual([])
})
