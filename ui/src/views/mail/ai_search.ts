// The AI search of the main window: a question becomes a filter over the downloaded mail, the
// same filter can then be asked of the server's archive, and cancelling returns to the view the
// search started from. The window hands in its search text and view and how to show a result.

import { ref, type Ref } from 'vue'
import { api } from '../../lib/api'
import { bezdia } from '../../lib/fold'
import { error_text } from '../../lib/invoke'
import { message_key, type View } from '../../lib/mail_list'
import type { Asking } from '../../lib/local_flags'
import type { AiFilter, MessageSummary } from '../../lib/types'

export interface AiSearchState {
  running: boolean
  filter: AiFilter | null
  note: string
  server: boolean
  serverRunning: boolean
  remembered: View | null
  /** The archive was searched from the search box: its words, to give back when nothing was found. */
  typed?: string
  /** The archive on the server had nothing for the filter. */
  serverEmpty?: boolean
}

export interface AiSearchHost {
  search: Ref<string>
  view: Ref<View | null>
  /** Shows found messages as the list (and closes the open message), asked at `at` (asking). */
  show: (rows: MessageSummary[], at?: number) => void
  /** The list's count of answers on their way: a star set while a search runs stays on its results. */
  asking?: Asking
  toast: (text: string) => void
  reopen: (v: View) => void
  /** Texts of the downloaded mail (subjects, senders): where a word typed without accents is found with them. */
  known?: () => string[]
}

/** The filter of a search in the archive without AI: the typed words, nothing else. */
export function words_filter(text: string): AiFilter {
  const slova = text.split(/\s+/).filter(Boolean)
  return { od: null, slova, od_datumu: null, do_datumu: null, neprecitane: false, s_prilohou: false, vysvetlenie: `„${slova.join(' ')}“` }
}

/**
 * How `word` is written in `texts` where it matches without regard to case and accents
 * ("faktura" in "Faktúra č. 5" is "faktúra"), lower-cased, each once.
 */
export function written_forms(word: string, texts: readonly string[]): string[] {
  const want = bezdia(word)
  const forms = new Set<string>()
  if (!want) return []
  for (const text of texts) {
    // The folded text, and for each of its characters where it starts in the text.
    let folded = ''
    const from: number[] = []
    const chars = [...(text ?? '')]
    let at = 0
    for (const ch of chars) {
      const f = bezdia(ch)
      for (let i = 0; i < f.length; i++) from.push(at)
      folded += f
      at += ch.length
    }
    from.push(at)
    for (let i = folded.indexOf(want); i >= 0; i = folded.indexOf(want, i + 1))
      forms.add(text.slice(from[i], from[i + want.length]).toLowerCase())
  }
  return [...forms]
}

/** At most this many spellings of the typed words go to the server. */
const MAX_SPELLINGS = 4

/**
 * The archive search's filters: the words as typed, then as the downloaded mail writes them,
 * then without accents, so that the server (which compares accents) finds what the list's
 * search (which does not) would.
 */
export function archive_filters(text: string, known: readonly string[]): AiFilter[] {
  const typed = words_filter(text)
  const forms = typed.slova.map((w) => [...new Set([w.toLowerCase(), ...written_forms(w, known), bezdia(w)])])
  const most = Math.min(MAX_SPELLINGS, Math.max(1, ...forms.map((f) => f.length)))
  const seen = new Set<string>()
  const out: AiFilter[] = []
  for (let k = 0; k < most; k++) {
    const slova = forms.map((f) => f[Math.min(k, f.length - 1)])
    const key = slova.join(' ')
    if (seen.has(key)) continue
    seen.add(key)
    out.push({ ...typed, slova: k === 0 ? typed.slova : slova })
  }
  return out
}

/** The list's text when a search bar is open and nothing was found, or null. */
export function search_empty_text(s: AiSearchState | null): string | null {
  if (!s || s.running || s.serverRunning || !s.filter) return null
  const what = s.filter.vysvetlenie || 'filter z AI'
  if (s.server || s.serverEmpty) return `Nič sa nenašlo ani v archíve na serveri pre ${what}.`
  return `Nič sa nenašlo v stiahnutých správach pre ${what}. Celý archív na serveri prehľadá Hľadať v archíve.`
}

export function useAiSearch(host: AiSearchHost) {
  const ai = ref<AiSearchState | null>(null)

  /** A search's answer, with where the list's flag changes stood as it was asked. */
  async function asked<T>(answer: Promise<T>): Promise<{ got: T; at?: number }> {
    return host.asking ? host.asking(answer) : { got: await answer }
  }

  async function aiSearch() {
    const q = host.search.value.trim()
    if (!q || ai.value?.running) return
    const remembered = ai.value?.remembered ?? host.view.value
    ai.value = { running: true, filter: null, note: '', server: false, serverRunning: false, remembered }
    try {
      const filter = await api.aiHladanie(q)
      const {
        got: [found, note],
        at,
      } = await asked(api.hladajFiltrom(filter))
      host.show(found, at)
      host.search.value = ''
      ai.value = { ...ai.value, running: false, filter, note }
    } catch (e) {
      // No bar is left without a filter: the list and the typed text stay, and the archive
      // search of the header still searches these words.
      ai.value = null
      host.toast(`AI hľadanie: ${error_text(e)}`)
    }
  }

  /** "Hľadať v archíve" from the search box: the typed words on the server, without AI. */
  async function archiveSearch() {
    const q = host.search.value.trim()
    if (!q || ai.value?.running || ai.value?.serverRunning) return
    const remembered = ai.value?.remembered ?? host.view.value
    ai.value = { running: false, filter: words_filter(q), note: '', server: false, serverRunning: false, remembered, typed: q }
    host.search.value = ''
    await serverSearch(archive_filters(q, host.known?.() ?? []))
  }

  /** `filters`: the spellings to ask for (the bar's filter alone when not given). */
  async function serverSearch(filters?: AiFilter[]) {
    const s = ai.value
    if (!s?.filter || s.serverRunning) return
    ai.value = { ...s, serverRunning: true, serverEmpty: false }
    try {
      const found = new Map<string, MessageSummary>()
      let note = ''
      // The first ask's place: a change made while any of them ran stays.
      let at: number | undefined
      for (const f of Array.isArray(filters) && filters.length > 0 ? filters : [s.filter]) {
        const answer = await asked(api.hladajNaServeri(f, null))
        const [rows, n] = answer.got
        at ??= answer.at
        note ||= n
        for (const r of rows) if (!found.has(message_key(r))) found.set(message_key(r), r)
      }
      if (found.size > 0) {
        ai.value = { ...ai.value!, serverRunning: false, server: true, note }
        host.show([...found.values()], at)
      } else if (s.typed !== undefined) {
        // From the search box: the list says so instead of showing the view as the archive's
        // answer, and the words go back into the box.
        ai.value = { ...ai.value!, serverRunning: false, server: true, serverEmpty: true, note }
        host.show([])
        host.search.value = s.typed
      } else {
        // After an AI search its results stay, still those of the downloaded mail.
        ai.value = { ...ai.value!, serverRunning: false, serverEmpty: true, note }
      }
    } catch (e) {
      ai.value = { ...ai.value!, serverRunning: false }
      host.toast(`Archív na serveri: ${error_text(e)}`)
    }
  }

  function cancelAi() {
    const back = ai.value?.remembered
    ai.value = null
    if (back) host.reopen(back)
  }

  return { ai, aiSearch, archiveSearch, serverSearch, cancelAi }
}
