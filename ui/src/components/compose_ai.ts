// The composer's AI: a reply drafted from the quoted message in a chosen tone and length (and,
// when allowed, in the style of the account's sent mail), edits and translations of what is
// written, each undoable once. A reply the reader's AI drafted arrives with its findings.

import { computed, ref, type Ref } from 'vue'
import { api } from '../lib/api'
import { error_text } from '../lib/invoke'
import type { ComposePreset } from '../lib/compose'
import { text_to_paragraphs } from '../lib/html_text'
import {
  ai_tone_for, ai_tone_instruction, ai_tone_remember, extract_visible_text, merge_findings, type Nalez, type TonePref,
} from '../lib/ai_input'
import type { AiAnswer } from '../lib/ai_output'
import type { AiTask } from '../lib/ai_tasks'
import type { Profile } from '../lib/types'

export interface ComposeAiHost {
  profile: () => Profile | null
  accountId: () => string
  sentFolder: () => string
  /** The reply goes out from the companion's mailbox (no sent mail of our own to learn from). */
  kabrix: () => boolean
  preset: ComposePreset
  to: Ref<string>
  body: Ref<string>
  error: Ref<string>
}

export function useComposeAi(host: ComposeAiHost) {
  const p = host.preset
  const aiOn = computed(() => host.profile()?.ai?.enabled !== false)
  const ai = computed(() => (host.profile()?.ai ?? {}) as Record<string, unknown>)
  const aiMenu = ref(false)
  const aiBusy = ref(false)
  // A reply the reader's AI already drafted arrives with its answer and all its findings.
  const given = (p.zAi ?? null) as (AiAnswer & { vsetkyNalezy?: Nalez[] }) | null
  const aiResult = ref<AiAnswer | null>(given)
  const aiFindings = ref<Nalez[]>(given?.vsetkyNalezy ?? given?.nalezy ?? [])
  const undoBody = ref<string | null>(null)
  const intent = ref('')
  const own = ref('')
  const recipient = computed(() => host.to.value || p.to || '')
  const tone = ref<TonePref>(ai_tone_for(recipient.value, host.accountId()))
  const myStyle = computed(() => ai.value.styl_z_odoslanych !== false && !!host.sentFolder() && !host.kabrix())
  const offDevice = computed(() => ai.value.suhlas_mimo_zariadenia === true && !/^https?:\/\/(127\.|localhost|\[::1\])/.test(String(ai.value.ollama_url ?? '')))

  async function runAi(task: AiTask) {
    if (aiBusy.value) return
    host.error.value = ''
    const input = task === 'odpoved' ? extract_visible_text(p.quote ?? '', {}) : { text: host.body.value, nalezy: [] as Nalez[] }
    if (input.text.replace(/<[^>]*>/g, '').trim().length < 2) {
      host.error.value = task === 'odpoved' ? 'Nie je na čo odpovedať.' : 'Najprv niečo napíš.'
      return
    }
    if (task === 'odpoved') ai_tone_remember(tone.value, recipient.value, host.accountId())
    const extra =
      task === 'odpoved' ? [ai_tone_instruction(tone.value), intent.value.trim()].filter(Boolean).join('; ') : task === 'vlastne' ? own.value : ''
    const styl = task === 'odpoved' && host.sentFolder() && !host.kabrix() ? { account_id: host.accountId(), folder: host.sentFolder() } : null
    aiBusy.value = true
    aiMenu.value = false
    try {
      const ans = await api.aiRun(task, input.text, extra, task === 'preloz_en' ? 'en' : 'sk', styl)
      undoBody.value = host.body.value
      host.body.value = text_to_paragraphs(ans.text ?? '')
      aiResult.value = ans
      aiFindings.value = merge_findings(input.nalezy, ans.nalezy)
    } catch (e) {
      host.error.value = error_text(e)
    } finally {
      aiBusy.value = false
    }
  }
  function undoAi() {
    if (undoBody.value === null) return
    host.body.value = undoBody.value
    undoBody.value = null
  }
  const EDITS: [AiTask, string][] = [
    ['strucnejsie', 'Stručnejšie'], ['formalnejsie', 'Formálnejšie'], ['priatelskejsie', 'Priateľskejšie'],
    ['oprav', 'Opraviť gramatiku'], ['preloz_en', 'Preložiť do angličtiny'], ['preloz_sk', 'Preložiť do slovenčiny'],
  ]

  return { aiOn, aiMenu, aiBusy, aiResult, aiFindings, undoBody, intent, own, tone, myStyle, offDevice, runAi, undoAi, EDITS }
}

export type ComposeAi = ReturnType<typeof useComposeAi>
