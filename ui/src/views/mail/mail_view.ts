// The mail view of the main window (a folder, the inboxes, a group, the starred): over the
// window's mailbox it adds the bulk actions, the AI search, the swipes with their undo, and the
// handles of the list and the reader that the window's keys and staged scenes reach, and the
// question a bulk action asks before it goes on (the window shows it).

import { onBeforeUnmount, onMounted, shallowRef } from 'vue'
import { listen } from '../../lib/bridge'
import { INBOX_PASS_EVENT } from '../../lib/inbox_pass'
import type { Mailbox } from '../../composables/mailbox'
import { useAiSearch } from './ai_search'
import { useBulk, type BulkConfirm } from './bulk'
import { useSwipeUndo } from './swipe_undo'
import type MessageList from './MessageList.vue'
import type MessageReader from './MessageReader.vue'

export interface MailViewHost {
  toast: (text: string, kind?: 'error') => void
  /** The open view's title, for the question before emptying it. */
  title: () => string
}

export function useMailView(mb: Mailbox, host: MailViewHost) {
  // What an inbox sync's new-mail pass moved or flagged after the sync answered.
  let unlistenPass: (() => void) | undefined
  onMounted(() => (unlistenPass = listen(INBOX_PASS_EVENT, mb.inboxPassed)))
  onBeforeUnmount(() => unlistenPass?.())
  /** The question a bulk action waits on, or null. */
  const confirming = shallowRef<BulkConfirm | null>(null)
  // The bulk actions hold their moves back through the same undo as the swipes.
  const { bulk, bulkTargets, runBulk, emptyFolder } = useBulk(mb, {
    ...host,
    confirm: (c) => (confirming.value = c),
    defer: (text, run, leave) => swipe.defer(text, run, leave),
  })
  const ai = useAiSearch({
    search: mb.search,
    view: mb.view,
    show: mb.showFound,
    asking: mb.asking,
    toast: host.toast,
    reopen: (v) => void mb.openView(v),
    known: () => mb.rows.value.map((r) => `${r.subject} ${r.from_name} ${r.from_email}`),
  })
  const swipe = useSwipeUndo(mb, { runBulk, toast: host.toast })
  const list = shallowRef<InstanceType<typeof MessageList> | null>(null)
  const reader = shallowRef<InstanceType<typeof MessageReader> | null>(null)
  return {
    bulk,
    emptyFolder,
    ...ai,
    swipe,
    list,
    reader,
    confirming,
    /** The open view's title: the list is named by it. */
    title: host.title,
    /** The question answered yes: it closes, and its action runs. */
    confirmed: () => {
      const run = confirming.value?.run
      confirming.value = null
      run?.()
    },
    markAllRead: () => void bulk('seen', mb.shown.value),
    /** "Presunúť": the folders for the selection, or for the open message. */
    move: () => swipe.moveSheet(bulkTargets()),
  }
}

export type MailView = ReturnType<typeof useMailView>
