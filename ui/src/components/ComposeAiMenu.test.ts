// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest'
import { createApp, h, ref } from 'vue'
import ComposeAiMenu from './ComposeAiMenu.vue'
import { useComposeAi } from './compose_ai'

let host: HTMLElement
afterEach(() => host.remove())

it.each([
  [1, '(1 ukážka z Odoslaných)'],
  [3, '(3 ukážky z Odoslaných)'],
  [5, '(5 ukážok z Odoslaných)'],
])('a reply the AI wrote in the user\'s style from %i sent messages says so in the right form', (n, said) => {
  const ai = useComposeAi({
    profile: () => null, accountId: () => 'a1', sentFolder: () => 'Sent', kabrix: () => false,
    preset: { zAi: { text: 'Dobrý deň', styl_ukazok: n } }, to: ref(''), body: ref(''), error: ref(''),
  })
  host = document.createElement('div')
  createApp({ render: () => h(ComposeAiMenu, { ai, reply: true }) }).mount(host)
  expect(host.querySelector('.ai-banner')?.textContent).toContain(`v tvojom štýle ${said}`)
})
