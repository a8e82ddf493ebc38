// The companion platform's mail in the main window: the thread list of the mailbox the view
// shows, the open thread, and replies through the platform; the mailboxes of the sidebar come
// from companion_mailboxes.ts.

import { computed, reactive, watch, type Ref } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import { open_attachment_safely } from '../../lib/attachment_open'
import { MPOSTA, type View } from '../../lib/mail_list'
import {
  new_message_preset, reply_preset, type KabrixPriloha, type KabrixVlakno, type KabrixVlaknoDetail,
} from '../../lib/companion_mail'
import type { ComposePreset } from '../../lib/compose'
import type { Profile } from '../../lib/types'
import type { BackLayer } from '../../shell/back_nav'
import { useCompanionMailboxes } from './companion_mailboxes'

export interface CompanionMailHost {
  view: Ref<View | null>
  profile: Ref<Profile | null>
  toast: (text: string) => void
  compose: (preset: ComposePreset) => void
  /** Desktop systems say where an attachment went before it opens. */
  desktop?: boolean
}

export interface CompanionMailState {
  q: string
  threads: KabrixVlakno[]
  error: string
  loading: boolean
  open: KabrixVlaknoDetail | null
  /** Remote images allowed for the open thread. */
  images: boolean
  /** Blocked remote images per message id of the open thread. */
  blocked: Record<number, number>
}

export function useCompanionMail(host: CompanionMailHost) {
  const { mailboxes, loadMailboxes, readOne } = useCompanionMailboxes(host.profile)
  const s = reactive<CompanionMailState>({ q: '', threads: [], error: '', loading: false, open: null, images: false, blocked: {} })
  const box = computed(() => {
    const v = host.view.value
    return v?.folder === MPOSTA ? mailboxes.value.find((m) => String(m.id) === v.account) ?? null : null
  })

  let seq = 0
  async function loadThreads() {
    const v = host.view.value
    if (v?.folder !== MPOSTA) return
    const ucet = Number(v.account)
    // The view always names a listed mailbox; anything else asks the platform nothing.
    if (!Number.isInteger(ucet)) return
    const mine = ++seq
    s.loading = true
    try {
      const got = await api.kabrixPosta(ucet, 'inbox', s.q.trim(), 80)
      if (mine !== seq) return
      s.threads = got ?? []
      s.error = ''
    } catch (e) {
      if (mine !== seq) return
      s.threads = []
      s.error = error_text(e)
    } finally {
      if (mine === seq) s.loading = false
    }
  }

  function close() {
    s.open = null
    s.images = false
    s.blocked = {}
  }

  async function openThread(id: number) {
    try {
      const d = await api.kabrixPostaVlakno(id)
      const row = s.threads.find((t) => t.id === id)
      if (row && !row.precitane) {
        row.precitane = true
        readOne(host.view.value?.account)
      }
      if (s.open?.id !== d.id) close()
      s.open = d
    } catch (e) {
      s.error = error_text(e)
    }
  }

  watch(host.view, (v) => {
    close()
    s.threads = []
    s.error = ''
    if (v?.folder === MPOSTA) void loadThreads()
  })

  return {
    s,
    /** Back closes an open thread. */
    back: [['thread', () => !!s.open, () => close()]] as BackLayer[],
    mailboxes,
    box,
    loadMailboxes,
    loadThreads,
    openThread,
    close,
    reply() {
      const b = box.value
      const p = s.open && b ? reply_preset(s.open, b) : null
      if (p) host.compose(p)
    },
    newMessage() {
      if (box.value) host.compose(new_message_preset(box.value))
    },
    /** After a send through the platform: the threads again, and the open thread again. */
    async sent() {
      const id = s.open?.id
      await loadThreads()
      if (id !== undefined) await openThread(id)
    },
    async attachment(p: KabrixPriloha) {
      if (!p.url) return
      try {
        const path = await api.kabrixPriloha(p.url, p.nazov)
        if (host.desktop !== false) host.toast('Príloha uložená do Stiahnutých')
        await open_attachment_safely(path, host.toast)
      } catch (e) {
        host.toast(error_text(e))
      }
    },
  }
}

export type CompanionMail = ReturnType<typeof useCompanionMail>
