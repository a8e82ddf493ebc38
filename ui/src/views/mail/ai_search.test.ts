import { beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import type { View } from '../../lib/mail_list'
import type { MessageSummary } from '../../lib/types'
import { useAiSearch, words_filter } from './ai_search'
import { install_fake_bridge, type FakeBridge } from '../../composables/fake_bridge'

const ROW = { uid: 1, subject: 'Faktúra' } as unknown as MessageSummary
let fake: FakeBridge

beforeEach(() => {
  fake = install_fake_bridge({ ai_hladanie: { vysvetlenie: 'faktúry' }, hladaj_filtrom: [[ROW], 'z 1 účtu'], hladaj_na_serveri: [[ROW, ROW], 'archív'] })
})

function host(start: View | null = { account: 'a1', folder: 'INBOX' } as View) {
  const h = { search: ref('faktúry z augusta'), view: ref(start), shown: [] as MessageSummary[][], toasts: [] as string[], reopened: [] as View[] }
  const s = useAiSearch({ search: h.search, view: h.view, show: (r) => h.shown.push(r), toast: (t) => h.toasts.push(t), reopen: (v) => h.reopened.push(v) })
  return { h, s }
}

describe('AI search', () => {
  it('shows the filtered mail, clears the text, then the archive, and cancelling reopens the view', async () => {
    const { h, s } = host()
    await s.aiSearch()
    expect(h.shown).toEqual([[ROW]])
    expect(h.search.value).toBe('')
    expect(s.ai.value).toMatchObject({ running: false, note: 'z 1 účtu', server: false })
    await s.serverSearch()
    expect(h.shown.at(-1)).toHaveLength(2)
    expect(s.ai.value).toMatchObject({ server: true, note: 'archív', serverRunning: false })
    s.cancelAi()
    expect(s.ai.value).toBeNull()
    expect(h.reopened).toEqual([h.view.value])
    expect(fake.names()).toEqual(['ai_hladanie', 'hladaj_filtrom', 'hladaj_na_serveri'])
  })

  it('blank text asks nothing; a failure is toasted with its text and keeps the list', async () => {
    const { h, s } = host()
    h.search.value = '  '
    await s.aiSearch()
    expect(fake.names()).toEqual([])
    h.search.value = 'x'
    fake.answers.ai_hladanie = new Error('Model nebeží.')
    await s.aiSearch()
    expect(h.toasts).toEqual(['AI hľadanie: Model nebeží.'])
    expect(h.shown).toEqual([])
    expect(h.search.value).toBe('x')
    // No bar with a dead "Hľadať v archíve" is left behind.
    expect(s.ai.value).toBeNull()
    await s.serverSearch()
    expect(fake.names()).toEqual(['ai_hladanie'])
  })

  it('"Hľadať v archíve" without AI searches the typed words on the server', async () => {
    const { h, s } = host()
    h.search.value = '  zmluva  nájom '
    await s.archiveSearch()
    expect(fake.calls).toEqual([
      ['hladaj_na_serveri', { filter: words_filter('zmluva  nájom'), ucet: null }],
    ])
    expect(words_filter(' zmluva  nájom ')).toMatchObject({ slova: ['zmluva', 'nájom'], od: null, vysvetlenie: '„zmluva nájom“' })
    expect(h.shown.at(-1)).toHaveLength(2)
    expect(s.ai.value).toMatchObject({ server: true, note: 'archív', remembered: h.view.value })
    expect(h.search.value).toBe('')
    s.cancelAi()
    expect(h.reopened).toEqual([h.view.value])
  })

  it('an empty archive answer keeps the list shown', async () => {
    const { h, s } = host()
    await s.aiSearch()
    fake.answers.hladaj_na_serveri = [[], 'nič']
    await s.serverSearch()
    expect(h.shown).toHaveLength(1)
    expect(s.ai.value?.note).toBe('nič')
  })
})
