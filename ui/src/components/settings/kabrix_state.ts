// What the companion platform section's parts share: one step at a time with its outcome line,
// the platform's status and paired devices, the local contact counts, the platform's mailboxes
// and this device's name. The section makes one and hands it to each of its parts.
import { ref } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import { contacts_line, kabrix_device_default, type ContactCounts } from '../../lib/kabrix_tab'
import type { KabrixPostaUcet } from '../../lib/types'
import type { KabrixJa, KabrixZariadenie as Zariadenie } from '../../lib/api_types'

export type { Zariadenie }

export type Step = '' | 'stav' | 'par' | 'sig' | 'kon' | 'gk' | 'nahlad' | 'ucty' | 'firmy' | 'posta' | 'zar' | 'off'

export function kabrixState(paired: () => boolean) {
  const busy = ref<Step>('')
  const err = ref('')
  const ok = ref('')
  const ja = ref<KabrixJa | null>(null)
  const statusError = ref('')
  const devices = ref<Zariadenie[]>([])
  const counts = ref<ContactCounts | null>(null)
  const mailboxes = ref<KabrixPostaUcet[]>([])
  const device = ref(kabrix_device_default(navigator.platform ?? '', navigator.userAgent ?? ''))

  /** Runs one step: only one at a time, its failure in the error line. */
  async function step(name: Step, run: () => Promise<void>): Promise<void> {
    if (busy.value) return
    busy.value = name
    err.value = ''
    ok.value = ''
    try {
      await run()
    } catch (e) {
      err.value = error_text(e)
    } finally {
      busy.value = ''
    }
  }

  async function loadStatus() {
    if (!paired() || busy.value) return
    busy.value = 'stav'
    try {
      ja.value = await api.kabrixStav()
      statusError.value = ''
      try {
        devices.value = await api.kabrixZariadenia()
      } catch {
        devices.value = []
      }
    } catch (e) {
      ja.value = null
      statusError.value = error_text(e)
    } finally {
      busy.value = ''
    }
  }

  async function loadCounts() {
    try {
      counts.value = await api.contactsCounts()
    } catch {
      counts.value = null
    }
  }

  async function refreshContacts() {
    await api.kabrixImportKontakty()
    counts.value = await api.contactsCounts()
    ok.value = contacts_line(counts.value)
  }

  async function loadMailboxes() {
    try {
      mailboxes.value = await api.kabrixPostaUcty()
    } catch {
      mailboxes.value = []
    }
  }

  /** This device is no longer paired: nothing of the platform's status is left to show. */
  function forget() {
    ja.value = null
    devices.value = []
  }

  return { busy, err, ok, ja, statusError, devices, counts, mailboxes, device, step, loadStatus, loadCounts, refreshContacts, loadMailboxes, forget }
}

export type KabrixState = ReturnType<typeof kabrixState>
