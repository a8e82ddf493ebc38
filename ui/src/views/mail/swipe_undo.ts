// The list's swipe gestures and action sheet: a swiped row's action, or the sheet it opens
// (actions, a move to a folder, a snooze). What leaves the list goes through its undo (list_undo.ts).

import { computed, ref } from 'vue'
import { api } from '../../lib/api'
import { put_back } from '../../lib/bulk_failure'
import { format_snooze_time, sk_count } from '../../lib/format'
import { error_text } from '../../lib/invoke'
import { expand, folder_label, message_key, told_size } from '../../lib/mail_list'
import { with_members } from '../../lib/thread_members'
import { SWIPE_LEFT_DEFAULT, SWIPE_RIGHT_DEFAULT, parse_swipe_setting } from '../../lib/swipe'
import { side_of, type Sides, type SwipeButton } from '../../lib/swipe_gesture'
import { row_plan } from '../../lib/swipe_run'
import type { FolderInfo, ListRow } from '../../lib/types'
import type { Mailbox } from '../../composables/mailbox'
import type { useBulk } from './bulk'
import { useListUndo } from './list_undo'

export interface SwipeHost {
  runBulk: ReturnType<typeof useBulk>['runBulk']
  /** A failure ('error') is read out as an alert. */
  toast: (text: string, kind?: 'error') => void
}

export type SheetMode = 'akcie' | 'presun' | 'odlozit'

export function useSwipeUndo(mb: Mailbox, host: SwipeHost) {
  const { undoText, defer, undoable, undoBack, settle } = useListUndo(mb)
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
      ? `${sk_count(told_size(rows), 'správa presunutá', 'správy presunuté', 'správ presunutých')} do „${folder_label(f)}“`
      : `Presunuté do „${folder_label(f)}“`
    const view = mb.viewKey.value
    undoable(rows ?? r, text, async () => {
      let left = expand(many).filter((m) => m.folder !== f.name)
      // The rows the list held, which alone come back, as they were, when the move fails.
      const held = new Map(left.map((m) => [message_key(m), m]))
      try {
        // A thread row whose thread the list does not hold whole moves all of it.
        left = expand(await with_members(many)).filter((m) => m.folder !== f.name)
        while (left.length > 0) {
          const m = left[0]
          await api.moveMessage(m.account_id, m.folder, m.uid, f.name)
          mb.took([m])
          left.shift()
        }
      } catch (e) {
        // The rows left the list when the move was asked for: those not moved come back.
        if (mb.viewKey.value === view) mb.setRows(put_back(mb.rows.value, left.flatMap((m) => held.get(message_key(m)) ?? [])))
        host.toast(`Presun do „${folder_label(f)}“ zlyhal: ${error_text(e)}`, 'error')
      }
      mb.loadFoldersOf(r.account_id)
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

  return { undoText, sides, sheet, onSwipe, moveSheet, sheetMove, sheetSnooze, undoBack, defer, settle }
}
