// The list's undo: a step takes its rows out of the list at once and reaches the server only
// when its undo time is up; "Späť" puts the rows and the open message of that moment back.
// A waiting step still goes when the window hides or closes, or before another view loads.

import { onBeforeUnmount, onMounted, ref } from 'vue'
import { api } from '../../lib/api'
import { put_back_at } from '../../lib/bulk_failure'
import { message_key } from '../../lib/mail_list'
import { flush_on_leave, make_undo } from '../../lib/undo'
import type { ListRow } from '../../lib/types'
import type { Mailbox } from '../../composables/mailbox'

export function useListUndo(mb: Mailbox) {
  const undoText = ref('')
  const undo = make_undo((t) => (undoText.value = t))

  /**
   * A step that leaves the list now and reaches the server when its undo time is up: `leave`
   * changes the list; "Späť" puts back the rows it took and the open message of that moment,
   * beside what came to the list meanwhile (new mail, pages the list read).
   */
  function defer(text: string, run: () => unknown, leave: () => void) {
    void undo.flush()
    const view = mb.viewKey.value
    const rows = mb.rows.value
    const open = mb.openKey.value
    leave()
    const still = new Set(mb.rows.value.map(message_key))
    const taken = rows.filter((m) => !still.has(message_key(m)))
    const release = mb.holdOut(taken.map(message_key))
    undo.push({
      text,
      run: async () => {
        try {
          await run()
        } finally {
          release()
        }
      },
      // Only into the list it was taken from (another view was opened meanwhile: nothing to put back).
      restore: () => {
        release()
        if (mb.viewKey.value !== view) return
        mb.setRows(put_back_at(mb.rows.value, rows, taken))
        mb.openKey.value = open
      },
    })
  }

  /** `r` (a row, or the selection's rows) leaves the list, and `run` goes when the undo time is up. */
  function undoable(r: ListRow | ListRow[], text: string, run: () => Promise<void>) {
    const keys = new Set((Array.isArray(r) ? r : [r]).map(message_key))
    defer(text, run, () => {
      mb.takeOut(keys)
      if (mb.openKey.value && keys.has(mb.openKey.value)) mb.openKey.value = null
      if (Array.isArray(r)) mb.clearSelection()
    })
  }

  function undoBack() {
    if (undo.cancel()) void api.haptika(0).catch(() => {})
  }
  /** Sends a waiting step now: before another view loads, so a moved message is already there. */
  const settle = () => undo.flush()

  let stopFlush: (() => void) | null = null
  onMounted(() => (stopFlush = flush_on_leave(undo)))
  onBeforeUnmount(() => stopFlush?.())

  return { undoText, defer, undoable, undoBack, settle }
}
