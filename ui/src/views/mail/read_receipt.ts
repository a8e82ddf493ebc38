// A read receipt the sender asked for: offered once per message while the reader is open, sent
// only when the user says so (never by itself), and marked when it goes to another address
// than the sender's.

import { computed, ref } from 'vue'
import { api } from '../../lib/api'
import { escape_html } from '../../lib/html_text'
import { error_text } from '../../lib/invoke'
import { receipt_targets } from '../../lib/receipt_addresses'
import type { ListRow, MessageDetail } from '../../lib/types'

export interface ReadReceiptHost {
  row: () => ListRow
  key: () => string
  detail: () => MessageDetail | null
  sender: () => string
  toast: (text: string) => void
}

export function useReadReceipt(host: ReadReceiptHost) {
  const answered = new Set<string>()
  const tick = ref(0)
  const targets = computed(() => receipt_targets(host.detail()?.receipt_to ?? '', host.sender()))
  const shown = computed(() => {
    void tick.value
    return targets.value.addresses.length > 0 && !answered.has(host.key())
  })
  const other = computed(() => targets.value.other)

  function decline() {
    answered.add(host.key())
    tick.value++
  }
  async function send() {
    const d = host.detail()
    const to = targets.value.addresses
    if (!d || to.length === 0) return
    const when = new Date(d.date)
    const html =
      `<p>Správa „${escape_html(d.subject ?? '')}“ odoslaná ${Number.isNaN(when.getTime()) ? escape_html(d.date) : when.toLocaleString('sk-SK')} bola zobrazená ${new Date().toLocaleString('sk-SK')}.</p>` +
      `<p style="color:#777;font-size:13px">Toto je potvrdenie o prečítaní z Tarvionu.</p>`
    try {
      await api.sendMessage(host.row().account_id, { to, cc: [], bcc: [], subject: 'Prečítané: ' + (d.subject ?? ''), html, text: '', in_reply_to: d.message_id, inline_images: [] }, null)
      decline()
      host.toast('Potvrdenie o prečítaní odoslané.')
    } catch (e) {
      host.toast(error_text(e))
    }
  }

  return { shown, other, targets, send, decline }
}
