// The other messages of the open message's thread in the reader: which are expanded, their
// loaded bodies, and why one could not be loaded. A body is fetched once per opened message;
// a failed fetch closes the line again and says why under it.

import { computed, ref, shallowRef, watch } from 'vue'
import { api } from '../../lib/api'
import { error_text } from '../../lib/invoke'
import { message_key, thread_untold } from '../../lib/mail_list'
import { remote_prefs } from '../../lib/remote_prefs'
import { row_with_members } from '../../lib/thread_members'
import type { ListRow, MessageDetail, MessageSummary } from '../../lib/types'

export interface ThreadHost {
  row: () => ListRow
  /** A thread message was read (its body loaded). */
  seen: (m: ListRow) => void
}

export function useThread(host: ThreadHost) {
  const expanded = ref<Set<string>>(new Set())
  const cache = new Map<string, MessageDetail>()
  const tick = ref(0)
  // Why a thread message could not be opened, by message key, shown under its line.
  const errors = ref<Record<string, string>>({})

  // A row whose thread the list does not hold whole: the rest of it, once asked for.
  const whole = shallowRef<{ of: ListRow; row: ListRow } | null>(null)
  watch(
    () => host.row(),
    async (row) => {
      if (!thread_untold(row) || whole.value?.of === row) return
      try {
        const got = await row_with_members(row)
        if (host.row() === row) whole.value = { of: row, row: got }
      } catch {
        // The thread shows what the list holds of it; the open message itself is unaffected.
      }
    },
    { immediate: true },
  )

  /** The thread without the open message, newest first. */
  const thread = computed<MessageSummary[]>(() => {
    const given = host.row()
    const row = whole.value?.of === given ? whole.value.row : given
    const t = row.thr ?? []
    const me = message_key(row)
    return t.filter((m) => message_key(m) !== me).sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0))
  })

  function reset() {
    expanded.value = new Set()
    cache.clear()
    errors.value = {}
  }

  async function toggleThread(m: MessageSummary) {
    const k = message_key(m)
    const next = new Set(expanded.value)
    if (next.has(k)) {
      next.delete(k)
      expanded.value = next
      return
    }
    next.add(k)
    expanded.value = next
    const { [k]: _old, ...rest } = errors.value
    errors.value = rest
    if (!cache.has(k)) {
      try {
        cache.set(k, await api.getMessage(m.account_id, m.folder, m.uid, remote_prefs.senders))
        tick.value++
        host.seen(m as ListRow)
      } catch (e) {
        const shut = new Set(expanded.value)
        shut.delete(k)
        expanded.value = shut
        errors.value = { ...errors.value, [k]: 'Správu sa nepodarilo načítať: ' + error_text(e) }
      }
    }
  }

  async function toggleAll() {
    if (thread.value.every((m) => expanded.value.has(message_key(m)))) {
      expanded.value = new Set()
      return
    }
    for (const m of thread.value) if (!expanded.value.has(message_key(m))) await toggleThread(m)
  }

  const cached = (m: MessageSummary) => {
    void tick.value
    return cache.get(message_key(m)) ?? null
  }

  return { thread, expanded, cache, errors, reset, toggleThread, toggleAll, cached }
}
