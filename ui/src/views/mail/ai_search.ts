// The AI search of the main window: a question becomes a filter over the downloaded mail, the
// same filter can then be asked of the server's archive, and cancelling returns to the view the
// search started from. The window hands in its search text and view and how to show a result.

import { ref, type Ref } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import type { View } from '../../lib/mail_list'
import type { AiFilter, MessageSummary } from '../../lib/types'

export interface AiSearchState {
  running: boolean
  filter: AiFilter | null
  note: string
  server: boolean
  serverRunning: boolean
  remembered: View | null
}

export interface AiSearchHost {
  search: Ref<string>
  view: Ref<View | null>
  /** Shows found messages as the list (and closes the open message). */
  show: (rows: MessageSummary[]) => void
  toast: (text: string) => void
  reopen: (v: View) => void
}

/** The filter of a search in the archive without AI: the typed words, nothing else. */
export function words_filter(text: string): AiFilter {
  const slova = text.split(/\s+/).filter(Boolean)
  return { od: null, slova, od_datumu: null, do_datumu: null, neprecitane: false, s_prilohou: false, vysvetlenie: `„${slova.join(' ')}“` }
}

export function useAiSearch(host: AiSearchHost) {
  const ai = ref<AiSearchState | null>(null)

  async function aiSearch() {
    const q = host.search.value.trim()
    if (!q || ai.value?.running) return
    const remembered = ai.value?.remembered ?? host.view.value
    ai.value = { running: true, filter: null, note: '', server: false, serverRunning: false, remembered }
    try {
      const filter = await api.aiHladanie(q)
      const [found, note] = await api.hladajFiltrom(filter)
      host.show(found)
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
    ai.value = { running: false, filter: words_filter(q), note: '', server: false, serverRunning: false, remembered }
    host.search.value = ''
    await serverSearch()
  }

  async function serverSearch() {
    const s = ai.value
    if (!s?.filter || s.serverRunning) return
    ai.value = { ...s, serverRunning: true }
    try {
      const [found, note] = await api.hladajNaServeri(s.filter, null)
      ai.value = { ...ai.value!, serverRunning: false, server: true, note }
      if (found.length > 0) host.show(found)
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
