// The message open in the reader: its detail as loaded (a later message's load wins over an
// earlier one still under way), what of it may load (images once or always from the sender,
// plain http after the second step), what its views hold back, and whether its sender is one
// the address books do not know yet.

import { computed, ref, shallowRef, watch } from 'vue'
import { api } from '../../lib/api'
import { decide, offers_retry } from '../../lib/error_kinds'
import { error_text } from '../../lib/invoke'
import type { RemoteState } from '../../lib/neutralize'
import { allow_sender, images_allowed_for, images_allowed_on, remote_prefs } from '../../lib/remote_prefs'
import { address_known, sender_address, unvouched_reason } from '../../lib/reader'
import type { ContactRow, ListRow, MessageDetail, Profile } from '../../lib/types'

export interface OpenMessageHost {
  row: () => ListRow
  profile: () => Profile | null
  /** The contacts loaded in the window (the contacts view's list). */
  contacts: () => ContactRow[] | undefined
  seen: (r: ListRow) => void
  /** What else starts afresh with each load (menus, the AI card, the thread). */
  reset: () => void
  addContact: (preset: { name: string; email: string }, known: () => void) => void
  /** A word beside the shown message (its copy could not be kept in the cache). */
  notice?: (text: string) => void
  /** The message (or its folder) is gone from the server: the window drops it and reads the list again. */
  gone?: (e: unknown) => void
  /** The server refused the account's login: the window asks for its password. */
  loginRefused?: (text: string) => void
}

export function useOpenMessage(host: OpenMessageHost) {
  const detail = shallowRef<MessageDetail | null>(null)
  const loading = ref(false)
  const loadError = ref('')
  /** "Skúsiť znova" beside the load's failure: only where asking again may help. */
  const loadRetry = ref(false)
  const imagesOnce = ref(false)
  const insecureOk = ref(false)
  const blocked = ref(0)
  const blockedIn = ref<RemoteState>('none')
  const threadBlocked = ref<Record<string, number>>({})
  const prefsTick = ref(0)
  let seq = 0

  async function load() {
    const r = host.row()
    const mine = ++seq
    detail.value = null
    loadError.value = ''
    loading.value = true
    imagesOnce.value = false
    insecureOk.value = false
    blocked.value = 0
    blockedIn.value = 'none'
    threadBlocked.value = {}
    host.reset()
    try {
      const d = await api.getMessage(r.account_id, r.folder, r.uid, remote_prefs.senders)
      if (mine !== seq) return
      detail.value = d
      host.seen(r)
      if (typeof d.cache_upozornenie === 'string') host.notice?.(d.cache_upozornenie)
    } catch (e) {
      if (mine !== seq) return
      loadError.value = error_text(e)
      const d = decide(e)
      loadRetry.value = offers_retry(d)
      if (d === 'gone') host.gone?.(e)
      else if (d === 'login') host.loginRefused?.(error_text(e))
    } finally {
      if (mine === seq) loading.value = false
    }
  }

  const rkey = computed(() => `${host.row().account_id}/${host.row().folder}/${host.row().uid}`)
  watch(rkey, load, { immediate: true })
  // The parsed sender address decides the "Vždy od" list; the From text never does.
  const sender = computed(() => sender_address(detail.value, host.row()))
  const imagesAllowed = computed(() => {
    void prefsTick.value
    return imagesOnce.value || images_allowed_on(sender.value, detail.value)
  })
  // A listed sender whose domain did not vouch for this message is an unknown one: the reader says why.
  const listedUnvouched = computed(() => {
    void prefsTick.value
    if (!detail.value || remote_prefs.always || !images_allowed_for(sender.value)) return ''
    return unvouched_reason(detail.value)
  })
  // What the view holds back while images load is exactly the plain-http sources: the count
  // comes from the view's own pass, the message is not parsed again for it.
  const insecure = computed(() => (blockedIn.value === 'https' ? blocked.value : 0))
  function viewShown(n: number, state: RemoteState) {
    blocked.value = n
    blockedIn.value = state
  }
  // The view counts what it holds back, plain-http sources included until the second step.
  const totalBlocked = computed(() => blocked.value + Object.values(threadBlocked.value).reduce((a, b) => a + b, 0))
  const dateText = computed(() => {
    const d = new Date(detail.value?.date || host.row().date)
    return Number.isNaN(d.getTime()) ? detail.value?.date ?? '' : d.toLocaleString('sk-SK')
  })

  function allowAlways() {
    allow_sender(sender.value)
    prefsTick.value++
    imagesOnce.value = true
  }

  // "Do Adresára": offered while paired with the companion for a sender that is in no address
  // book the program knows of; a failed look-up counts as known, so nothing is offered twice.
  const senderUnknown = ref(false)
  let contactSeq = 0
  watch(
    () => [rkey.value, host.profile()?.kabrix?.url ?? '', host.contacts()?.length ?? 0] as const,
    async () => {
      const mine = ++contactSeq
      senderUnknown.value = false
      const address = host.row().from_email?.trim() ?? ''
      if (!host.profile()?.kabrix?.url || !address || address_known(host.contacts() ?? [], address)) return
      try {
        const found = await api.searchContacts(address, 5)
        if (mine === contactSeq) senderUnknown.value = !address_known(found, address)
      } catch {
        /* counts as known */
      }
    },
    { immediate: true },
  )
  function addContact() {
    const mine = contactSeq
    const r = host.row()
    host.addContact({ name: r.from_name ?? '', email: r.from_email }, () => {
      if (mine === contactSeq) senderUnknown.value = false
    })
  }

  return {
    detail, loading, loadError, loadRetry, imagesOnce, insecureOk, blocked, threadBlocked, load,
    rkey, sender, imagesAllowed, listedUnvouched, insecure, totalBlocked, dateText, allowAlways, senderUnknown, addContact, viewShown,
  }
}
