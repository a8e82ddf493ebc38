// The open message's AI: its summary (of the message or of its whole thread), what the sender
// asks for and by when, and a drafted reply. One task runs at a time; an answer that comes back
// after another message was opened is dropped.

import { shallowRef, ref } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import { message_key } from '../../lib/mail_list'
import { text_to_paragraphs } from '../../lib/html_text'
import { ai_tone_for, ai_tone_instruction, body_text_for_ai, merge_findings, thread_text_for_ai, type Nalez } from '../../lib/ai_input'
import type { AiAnswer } from '../../lib/ai_output'
import type { ListRow, MessageDetail, MessageSummary } from '../../lib/types'

export interface AiCard {
  key: string
  druh: 'zhrnutie' | 'konverzacia'
  v: AiAnswer
  nalezy: Nalez[]
}

export interface ReaderAiHost {
  row: () => ListRow
  /** The open message's key: an answer is shown only while it is still the open one. */
  key: () => string
  detail: () => MessageDetail | null
  on: () => boolean
  thread: () => MessageSummary[]
  /** Bodies of thread messages already loaded, by message key (the thread view fills it). */
  cache: Map<string, MessageDetail>
  accountEmail: () => string
  sender: () => string
  sentFolder: () => string
  /** Opens the reply with the drafted body. */
  reply: (draft: { html: string; zAi: unknown }) => Promise<void>
}

export function useReaderAi(host: ReaderAiHost) {
  const busy = ref('')
  const error = ref('')
  const card = shallowRef<AiCard | null>(null)
  const req = shallowRef<{ v: AiAnswer; nalezy: Nalez[] } | null>(null)

  function reset() {
    busy.value = ''
    error.value = ''
    card.value = null
    req.value = null
  }

  async function run(name: string, fn: () => Promise<void>) {
    if (busy.value) return
    busy.value = name
    error.value = ''
    try {
      await fn()
    } catch (e) {
      error.value = error_text(e)
    } finally {
      busy.value = ''
    }
  }
  const bodyText = () =>
    body_text_for_ai({ html: host.detail()?.html, text: host.detail()?.text, komentare: host.detail()?.html_komentare })

  function summarize() {
    if (!host.on() || !host.detail()) return
    const key = host.key()
    void run('zhrnutie', async () => {
      const input = bodyText()
      const v = await api.aiRun('zhrnutie', input.text)
      if (key === host.key()) card.value = { key, druh: 'zhrnutie', v, nalezy: merge_findings(input.nalezy, v.nalezy) }
    })
  }
  function requirements() {
    const key = host.key()
    void run('poziadavky', async () => {
      const input = bodyText()
      const v = await api.aiRun('poziadavky', input.text)
      const shown = new Set((card.value?.nalezy ?? []).map((n) => n.popis))
      if (key === host.key()) req.value = { v, nalezy: merge_findings(input.nalezy, v.nalezy).filter((n) => !shown.has(n.popis)) }
    })
  }
  function conversation() {
    const key = host.key()
    const row = host.row()
    const all = [row as MessageSummary, ...host.thread()].sort((a, b) => (a.date < b.date ? 1 : -1)).slice(0, 12)
    void run('konverzacia', async () => {
      const parts = []
      for (const m of all) {
        const k = message_key(m)
        // A message not loaded yet is read for its body alone: opening it (get_message) would
        // mark it read here and on the server.
        const d = (k === message_key(row) ? host.detail() : host.cache.get(k)) ?? (await api.threadBody(m.account_id, m.folder, m.uid))
        parts.push({ od: m.from_name ? `${m.from_name} <${m.from_email}>` : m.from_email, datum: m.date, telo: { html: d.html, text: d.text } })
      }
      const input = thread_text_for_ai(parts)
      const v = await api.aiRun('konverzacia', input.text, host.accountEmail())
      if (key === host.key()) card.value = { key, druh: 'konverzacia', v, nalezy: merge_findings(input.nalezy, v.nalezy) }
    })
  }
  function draftReply(instruction: string) {
    void run('odpoved', async () => {
      const input = bodyText()
      const accountId = host.row().account_id
      const extra = [instruction, ai_tone_instruction(ai_tone_for(host.sender(), accountId))].filter(Boolean).join('; ')
      const styl = host.sentFolder() ? { account_id: accountId, folder: host.sentFolder() } : null
      const v = await api.aiRun('odpoved', input.text, extra, 'sk', styl)
      await host.reply({ html: text_to_paragraphs(v.text ?? ''), zAi: { ...v, vsetkyNalezy: merge_findings(input.nalezy, v.nalezy) } })
    })
  }

  return { busy, error, card, req, reset, summarize, requirements, conversation, draftReply }
}

export type ReaderAi = ReturnType<typeof useReaderAi>
