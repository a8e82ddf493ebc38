// The composer's sending: now, or at a chosen time through the outbox; a reply from the
// companion's mailbox goes out through the companion. An edited planned message takes its
// original out of the queue first, once, and stops when that fails.

import { computed, ref, type Ref } from 'vue'
import { api } from '../lib/api'
import { error_text } from '../lib/invoke'
import { next_full_hour_input } from '../lib/format'
import { can_send, send_answer_news, type ComposePreset, type Outgoing } from '../lib/compose'
import { plan_input, take_back_original } from '../lib/scheduled'

export interface ComposeSendHost {
  preset: ComposePreset
  accountId: () => string
  sentFolder: () => string
  to: Ref<string>
  subject: Ref<string>
  error: Ref<string>
  /** The message as the fields hold it now. */
  outgoing: () => Outgoing
  /** Sent; the text says what became of the copy in Sent, or is empty. */
  sent: (copyProblem: string) => void
  /** Queued for the given time (ISO text). */
  scheduled: (when: string) => void
}

export function useComposeSend(host: ComposeSendHost) {
  const p = host.preset
  const kabrix = p.kabrix ?? null
  const sending = ref(false)
  const laterOpen = ref(false)
  // An edited planned message offers its own time first.
  const laterInput = ref((p.replaces && plan_input(p.replaces.sendAt)) || next_full_hour_input())
  // The planned entry this message replaces, until it has been taken out of the queue.
  let replaces = p.replaces
  const sendable = computed(() => can_send(host.to.value, host.subject.value, sending.value))

  /** The original entry leaves the queue before its edit goes; false when it must not go now. */
  async function letGoOfOriginal(): Promise<boolean> {
    if (!replaces) return true
    const problem = await take_back_original(replaces)
    replaces = undefined
    if (problem) host.error.value = problem
    return !problem
  }

  async function sendNow() {
    if (!sendable.value) return
    host.error.value = ''
    const out = host.outgoing()
    sending.value = true
    try {
      if (kabrix) {
        if (out.inline_images.length > 0) {
          host.error.value = 'Vložené obrázky zatiaľ pri odpovedi z Kabrixa nejdú — priložte ich ako odkaz alebo pošlite z vlastného účtu.'
          return
        }
        await api.kabrixPostaOdoslat({
          ucet_id: kabrix.ucetId, vlakno_id: kabrix.vlaknoId, to: out.to, cc: out.cc, bcc: out.bcc,
          subject: out.subject, html: out.html, in_reply_to: out.in_reply_to,
        })
        host.sent('')
      } else {
        if (!(await letGoOfOriginal())) return
        host.sent(send_answer_news(await api.sendMessage(host.accountId(), out, host.sentFolder() || null)))
      }
    } catch (e) {
      host.error.value = error_text(e)
    } finally {
      sending.value = false
    }
  }

  async function sendAt(when: Date) {
    laterOpen.value = false
    if (!sendable.value) return
    if (!(when.getTime() > Date.now())) {
      host.error.value = 'Čas odoslania musí byť v budúcnosti.'
      return
    }
    host.error.value = ''
    sending.value = true
    try {
      const iso = when.toISOString()
      if (!(await letGoOfOriginal())) return
      await api.sendLater(host.accountId(), host.outgoing(), host.sentFolder() || null, iso)
      host.scheduled(iso)
    } catch (e) {
      host.error.value = error_text(e)
    } finally {
      sending.value = false
    }
  }

  return { sending, laterOpen, laterInput, sendable, sendNow, sendAt }
}

export type ComposeSend = ReturnType<typeof useComposeSend>
