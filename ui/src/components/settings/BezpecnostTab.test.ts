// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, nextTick } from 'vue'
import BezpecnostTab from './BezpecnostTab.vue'
import { api } from '../../lib/api'
import type { SecurityRow } from '../../lib/types'

let host: HTMLElement
afterEach(() => {
  host.remove()
  vi.restoreAllMocks()
})

const row = (uroven: SecurityRow['uroven'], i: number): SecurityRow => ({
  skupina: 'Pošta',
  nazov: `Server ${i}`,
  adresa: `imap${i}.firma.test:993`,
  uroven,
  popis: '',
  detail: '',
})

// The count of post-quantum connections agrees in number with both of its counts, as every
// other count does.
it.each([
  [0, 1, '0 z 1 spojenia je post-kvantových'],
  [1, 1, '1 z 1 spojenia je post-kvantové'],
  [1, 3, '1 z 3 spojení je post-kvantové'],
  [2, 3, '2 z 3 spojení sú post-kvantové'],
  [4, 5, '4 z 5 spojení sú post-kvantové'],
  [5, 7, '5 z 7 spojení je post-kvantových'],
  [0, 0, '0 z 0 spojení je post-kvantových'],
])('%i of %i connections: "%s"', async (pq, all, text) => {
  const rows = Array.from({ length: all }, (_, i) => row(i < pq ? 'pq' : 'klasicke', i))
  vi.spyOn(api, 'zabezpeceniePrehlad').mockResolvedValue(rows)
  host = document.createElement('div')
  document.body.appendChild(host)
  createApp(BezpecnostTab).mount(host)
  for (let i = 0; i < 4; i++) await nextTick()
  expect(host.querySelector('.pq-count')?.textContent).toBe(text)
})
