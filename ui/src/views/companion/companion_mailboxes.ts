// The companion platform's mailboxes of the sidebar: asked for again whenever the pairing, the
// mail switch or the chosen mailboxes change in the settings; an answer of an earlier question
// never replaces that of a later one.

import { computed, shallowRef, watch, type Ref } from 'vue'
import { api } from '../../lib/api'
import { shown_mailboxes } from '../../lib/companion_mail'
import type { KabrixPostaUcet, Profile } from '../../lib/types'

export function useCompanionMailboxes(profile: Ref<Profile | null>) {
  const all = shallowRef<KabrixPostaUcet[]>([])
  const mailboxes = computed(() => shown_mailboxes(all.value, profile.value?.kabrix?.posta_ucty))

  let seq = 0
  async function loadMailboxes() {
    const mine = ++seq
    const k = profile.value?.kabrix
    let got: KabrixPostaUcet[] = []
    if (k?.url && k.posta) {
      try {
        got = await api.kabrixPostaUcty()
      } catch {
        got = []
      }
    }
    if (mine === seq) all.value = Array.isArray(got) ? got : []
  }
  watch(
    () => {
      const k = profile.value?.kabrix
      return JSON.stringify([k?.url ?? '', !!k?.posta, k?.posta_ucty ?? []])
    },
    () => void loadMailboxes(),
  )

  /** A thread of the mailbox with `id` was read: its unread count goes down by one. */
  function readOne(id: string | undefined) {
    const b = all.value.find((m) => String(m.id) === id)
    if (b && b.neprecitane > 0) all.value = all.value.map((m) => (m === b ? { ...m, neprecitane: m.neprecitane - 1 } : m))
  }

  return { mailboxes, loadMailboxes, readOne }
}
