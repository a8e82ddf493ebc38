// The scheduled view of the main window: the outbox (also counted in the sidebar), and the
// back end's scheduler events: a run of the scheduler, a message sent later, a snoozed message
// returned to the inbox.

import { reactive, type Ref } from 'vue'
import { api } from '../../lib/api'
import { listen } from '../../lib/bridge'
import { ALL, GROUP, type View } from '../../lib/mail_list'
import type { OutboxListRow, Profile } from '../../lib/types'
import { needs_attention, sentence } from './outbox_states'

export interface ScheduledHost {
  view: Ref<View | null>
  profile: Ref<Profile | null>
  refresh: () => Promise<void>
  toast: (text: string) => void
}

/**
 * The toast of one attempt of a message sent later; a copy that could not be stored is said,
 * and a message that may have gone is not called a failure.
 */
export function sent_later_toast(p: unknown): string {
  const e = (p ?? {}) as { ok?: boolean; subject?: string; error?: string; kopia_chyba?: string; mozno_odoslana?: boolean }
  if (e.mozno_odoslana) return `Možno odoslaná${e.subject ? ` „${e.subject}“` : ''}: ${sentence(e.error ?? '')} Rozhodni v Naplánovaných.`
  if (!e.ok) return `Odoslanie zlyhalo: ${e.error ?? ''}`
  if (e.kopia_chyba) return e.subject ? `„${e.subject}“: ${e.kopia_chyba}` : e.kopia_chyba
  return `Odoslané: ${e.subject ?? ''}`
}

export function useScheduled(host: ScheduledHost) {
  const s = reactive({ rows: [] as OutboxListRow[] })

  async function load() {
    try {
      s.rows = await api.outboxList()
    } catch {
      /* the sidebar keeps the last list */
    }
  }

  /** Listens to the scheduler's events; returns the stops. */
  function listenScheduler(): (() => void)[] {
    return [
      listen('tarvion://planovac', () => {
        void load()
        api.getProfile().then(
          (p) => (host.profile.value = p),
          () => {},
        )
        const v = host.view.value
        if (v && (v.folder === ALL || v.folder === GROUP || v.folder === 'INBOX')) void host.refresh()
      }),
      listen('tarvion://odoslane-neskor', (p) => host.toast(sent_later_toast(p))),
      listen('tarvion://odlozene-vratene', (p) => {
        const e = (p ?? {}) as { subject?: string; from?: string }
        host.toast(`Vrátené do doručených: ${e.subject || e.from || ''}`)
      }),
    ]
  }

  return {
    s,
    load,
    listenScheduler,
    /** Counted in the sidebar: entries, and whether one needs the user. */
    failed: () => needs_attention(s.rows),
  }
}

export type Scheduled = ReturnType<typeof useScheduled>
