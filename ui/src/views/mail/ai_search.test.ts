import { beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import type { View } from '../../lib/mail_list'
import type { MessageSummary } from '../../lib/types'
import { archive_filters, search_empty_text, useAiSearch, words_filter, written_forms } from './ai_search'
import { install_fake_bridge, type FakeBridge } from '../../composables/fake_bridge'

const ROW = { uid: 1, subject: 'Faktúra' } as unknown as MessageSummary
let fake: FakeBridge

beforeEach(() => {
  fake = install_fake_bridge({ ai_hladanie: { vysvetlenie: 'faktúry' }, hladaj_filtrom: [[ROW], 'z 1 účtu'], hladaj_na_serveri: [[ROW, { ...ROW, uid: 2 }], 'archív'] })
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
    // The words as typed, then without accents: the server compares accents.
    expect(fake.calls).toEqual([
      ['hladaj_na_serveri', { filter: words_filter('zmluva  nájom'), ucet: null }],
      ['hladaj_na_serveri', { filter: { ...words_filter('zmluva  nájom'), slova: ['zmluva', 'najom'] }, ucet: null }],
    ])
    expect(words_filter(' zmluva  nájom ')).toMatchObject({ slova: ['zmluva', 'nájom'], od: null, vysvetlenie: '„zmluva nájom“' })
    // The same messages found by both spellings are listed once.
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

  it('a word typed without accents is also asked for as the downloaded mail writes it', async () => {
    expect(written_forms('faktura', ['Faktúra č. 5 Straße', 'FAKTURA', 'iné'])).toEqual(['faktúra', 'faktura'])
    expect(written_forms('strasse', ['Straße 1'])).toEqual(['straße'])
    expect(archive_filters('Faktura 2024', ['Faktúra 2024']).map((f) => f.slova)).toEqual([['Faktura', '2024'], ['faktúra', '2024']])
    expect(archive_filters('x', []).map((f) => f.slova)).toEqual([['x']])
    const { h } = host()
    h.search.value = 'faktura'
    const hits = { faktúra: [{ ...ROW, uid: 7, account_id: 'a1', folder: 'INBOX' }] } as Record<string, MessageSummary[]>
    fake.answers.hladaj_na_serveri = (a: { filter: { slova: string[] } }) => [hits[a.filter.slova[0]] ?? [], 'archív']
    const found = useAiSearch({ search: h.search, view: h.view, show: (r) => h.shown.push(r), toast: () => {}, reopen: () => {}, known: () => ['Faktúra za október'] })
    await found.archiveSearch()
    expect(h.shown.at(-1)?.map((r) => r.uid)).toEqual([7])
  })

  it('an archive search from the box without hits shows no rows, keeps the words and says what was searched', async () => {
    const { h, s } = host()
    fake.answers.hladaj_na_serveri = [[], 'všetky účty']
    h.search.value = 'zmluva'
    await s.archiveSearch()
    expect(h.shown.at(-1)).toEqual([])
    expect(h.search.value).toBe('zmluva')
    expect(search_empty_text(s.ai.value)).toBe('Nič sa nenašlo ani v archíve na serveri pre „zmluva“.')
    expect(search_empty_text(null)).toBeNull()
  })
})
