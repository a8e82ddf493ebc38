// The list's swipe gestures and action sheet, and the undo of what they do: a swiped row
// leaves the list at once, and its action reaches the server only when its undo time is up.

import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { api } from '../../lib/api'
import { put_back } from '../../lib/bulk_failure'
import { format_snooze_time, sk_count } from '../../lib/format'
import { error_text } from '../../lib/invoke'
import { expand, folder_label, message_key } from '../../lib/mail_list'
import { SWIPE_LEFT_DEFAULT, SWIPE_RIGHT_DEFAULT, parse_swipe_setting } from '../../lib/swipe'
import { side_of, type Sides, type SwipeButton } from '../../lib/swipe_gesture'
import { row_plan } from '../../lib/swipe_run'
import { flush_on_leave, make_undo } from '../../lib/undo'
import type { FolderInfo, ListRow } from '../../lib/types'
import type { Mailbox } from '../../composables/mailbox'
import type { useBulk } from './bulk'

export interface SwipeHost {
  runBulk: ReturnType<typeof useBulk>['runBulk']
  /** A failure ('error') is read out as an alert. */
  toast: (text: string, kind?: 'error') => void
}

export type SheetMode = 'akcie' | 'presun' | 'odlozit'

export function useSwipeUndo(mb: Mailbox, host: SwipeHost) {
  const undoText = ref('')
  const undo = make_undo((t) => (undoText.value = t))
  /** rows: the messages a move takes (the row alone when not given). */
  const sheet = ref<{ row: ListRow; mode: SheetMode; rows?: ListRow[] } | null>(null)
  // Read from the profile at every render so a changed setting applies to the next gesture.
  const sides = computed<Sides>(() => ({
    right: side_of(parse_swipe_setting(mb.profile.value?.appearance?.swipe_right ?? '', SWIPE_RIGHT_DEFAULT)),
    left: side_of(parse_swipe_setting(mb.profile.value?.appearance?.swipe_left ?? '', SWIPE_LEFT_DEFAULT)),
  }))

  function onSwipe(r: ListRow, action: SwipeButton) {
    sheet.value = null
    const plan = row_plan(action, r, mb.folders)
    if (plan.kind === 'none') return
    if (plan.kind === 'sheet') {
      sheet.value = { row: r, mode: plan.mode }
      return
    }
    if (!plan.undo) {
      void host.runBulk(plan.act, [r], true)
      return
    }
    const act = plan.act
    undoable(r, plan.undo, () => host.runBulk(act, [r], true))
  }
  function undoable(r: ListRow | ListRow[], text: string, run: () => Promise<void>) {
    const keys = new Set((Array.isArray(r) ? r : [r]).map(message_key))
    defer(text, run, () => {
      mb.rows.value = mb.rows.value.filter((m) => !keys.has(message_key(m)))
      if (mb.openKey.value && keys.has(mb.openKey.value)) mb.openKey.value = null
      if (Array.isArray(r)) mb.clearSelection()
    })
  }
  /**
   * A step that leaves the list now and reaches the server when its undo time is up: `leave`
   * changes the list; "Späť" puts back the rows and the open message of that moment.
   */
  function defer(text: string, run: () => unknown, leave: () => void) {
    void undo.flush()
    const view = mb.viewKey.value
    const rows = mb.rows.value
    const open = mb.openKey.value
    leave()
    const still = new Set(mb.rows.value.map(message_key))
    const release = mb.holdOut(rows.map(message_key).filter((k) => !still.has(k)))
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
        mb.rows.value = rows
        mb.openKey.value = open
      },
    })
  }
  /**
   * The folders to move `rows` to (the reader's toolbar, the selection bar): offered only for
   * the messages of one account, since each account has folders of its own.
   */
  function moveSheet(rows: ListRow[]) {
    if (rows.length === 0) return
    if (rows.some((r) => r.account_id !== rows[0].account_id)) {
      host.toast('Presunúť do priečinka sa dajú naraz len správy jedného účtu.')
      return
    }
    sheet.value = { row: rows[0], mode: 'presun', rows: rows.length > 1 ? rows : undefined }
  }
  function sheetMove(f: FolderInfo) {
    const { row: r, rows } = sheet.value!
    sheet.value = null
    const many = rows ?? [r]
    const text = rows
      ? `${sk_count(expand(rows).length, 'správa presunutá', 'správy presunuté', 'správ presunutých')} do „${folder_label(f)}“`
      : `Presunuté do „${folder_label(f)}“`
    const view = mb.viewKey.value
    undoable(rows ?? r, text, async () => {
      const left = expand(many).filter((m) => m.folder !== f.name)
      try {
        while (left.length > 0) {
          const m = left[0]
          await api.moveMessage(m.account_id, m.folder, m.uid, f.name)
          left.shift()
        }
      } catch (e) {
        // The rows left the list when the move was asked for: those not moved come back.
        if (mb.viewKey.value === view) mb.rows.value = put_back(mb.rows.value, left)
        host.toast(`Presun do „${folder_label(f)}“ zlyhal: ${error_text(e)}`, 'error')
      }
      const a = mb.accounts.value.find((x) => x.id === r.account_id)
      if (a) void mb.loadFolders(a)
    })
  }
  async function sheetSnooze(when: Date) {
    const r = sheet.value!.row
    sheet.value = null
    try {
      mb.profile.value = await api.snooze(r.account_id, r.folder, r.uid, when.toISOString())
      mb.onSnoozed(r)
      host.toast('Odložené na ' + format_snooze_time(when))
    } catch (e) {
      host.toast(error_text(e), 'error')
    }
  }
  function undoBack() {
    if (undo.cancel()) void api.haptika(0).catch(() => {})
  }
  /** Sends a waiting step now: before another view loads, so a moved message is already there. */
  const settle = () => undo.flush()

  // A pending action still reaches the server when the window hides or closes.
  let stopFlush: (() => void) | null = null
  onMounted(() => (stopFlush = flush_on_leave(undo)))
  onBeforeUnmount(() => stopFlush?.())

  return { undoText, sides, sheet, onSwipe, moveSheet, sheetMove, sheetSnooze, undoBack, defer, settle }
}
