// Bulk actions of the main window over its mailbox: the messages an action applies to (the
// picked ones, else the open one), the action a folder turns it into (trash in Trash deletes),
// the question before deleting for good, the call, and the list afterwards. Emptying a whole
// folder (empty_folder.ts) is offered with them, since it is the same kind of step over the open view.

import { api } from '../../lib/api'
import { bulk_failed_text, put_back } from '../../lib/bulk_failure'
import { decide } from '../../lib/error_kinds'
import { error_text } from '../../lib/invoke'
import {
  BULK_TOASTS, LEAVING, STAR, bulk_targets, effective_action, expand, message_key, refs_of, thread_untold, told_size, type BulkAction,
} from '../../lib/mail_list'
import { with_members } from '../../lib/thread_members'
import { delete_count_text } from '../../lib/reader'
import type { FlagField } from '../../lib/local_flags'
import type { ListRow, MessageSummary } from '../../lib/types'
import type { Mailbox } from '../../composables/mailbox'
import { useEmptyFolder } from './empty_folder'

const UNDOABLE: ReadonlySet<BulkAction> = new Set(['archive', 'trash', 'junk', 'inbox'])

/** A question the window asks before a step that cannot be undone. */
export interface BulkConfirm {
  title: string
  text: string
  danger: string
  run: () => void
}

export interface BulkHost {
  toast: (text: string, kind?: 'error') => void
  /** Holds a step back for its undo time (text, the step, how the list changes now). */
  defer?: (text: string, run: () => unknown, leave: () => void) => void
  confirm: (c: BulkConfirm) => void
  /** The open view's title, for the question before emptying it. */
  title: () => string
}

/** The flag a flag action sets, and to what. */
function flag_of(act: BulkAction): { set: FlagField; value: boolean } {
  return { set: act === 'seen' || act === 'unseen' ? 'seen' : 'flagged', value: act === 'seen' || act === 'flag' }
}

/** The rows after a flag action on the messages of `keys`; the starred view drops what lost its star. */
function with_flags(rows: MessageSummary[], act: BulkAction, keys: Set<string>, starred: boolean): MessageSummary[] {
  const { set, value } = flag_of(act)
  // A thread row acted on stands for its whole thread, all of which the action reached.
  const unseen = set === 'seen' ? { thread_unseen: !value } : {}
  const next = rows.map((m) => (keys.has(message_key(m)) ? { ...m, [set]: value, ...('thread_unseen' in m ? unseen : {}) } : m))
  return act === 'unflag' && starred ? next.filter((m) => m.flagged) : next
}

export function useBulk(mb: Mailbox, host: BulkHost) {
  function bulkTargets(given?: ListRow[]): ListRow[] {
    if (given) return given
    const sel = mb.selection.value
    if (sel.size > 0) {
      const fromShown = mb.shown.value.filter((r) => sel.has(message_key(r)))
      if (fromShown.length > 0) return fromShown
      return mb.rows.value.filter((r) => sel.has(message_key(r)))
    }
    return mb.openRow.value ? [mb.openRow.value] : []
  }

  /** now: the caller waits for the server (a step that follows on the move), so no undo time. */
  async function bulk(action: BulkAction, given?: ListRow[], quiet = false, fromKey = false, now = false) {
    const targets = bulkTargets(given)
    if (targets.length === 0) return
    const act = effective_action(action, targets, mb.folders)
    // A key press in Trash or Junk deletes for good: it asks first even for one message.
    if (act === 'delete' && (targets.length > 1 || fromKey)) {
      host.confirm({
        title: 'Zmazať navždy?',
        text: delete_count_text(told_size(targets)),
        danger: 'Zmazať navždy',
        run: () => void runBulk(act, targets, quiet),
      })
      return
    }
    // A move (not a deletion) can be taken back: the rows leave now, the server hears of it
    // when "Späť" is no longer offered.
    if (!quiet && !now && host.defer && UNDOABLE.has(act)) {
      const msgs = expand(targets)
      const keys = new Set(msgs.map(message_key))
      host.defer((BULK_TOASTS[act] ?? '').replace('{n}', String(told_size(targets))), () => runBulk(act, targets, true), () => {
        mb.removeRows(keys, msgs.length === 1)
        mb.clearSelection()
      })
      return
    }
    await runBulk(act, targets, quiet)
  }

  async function runBulk(act: BulkAction, rows: ListRow[], quiet: boolean) {
    const view = mb.viewKey.value
    // A thread row whose thread the list does not hold whole acts on all of it, asked for first.
    let targets = rows
    if (rows.some(thread_untold))
      try {
        targets = await with_members(rows)
      } catch (e) {
        host.toast(bulk_failed_text(act, error_text(e)), 'error')
        return
      }
    const msgs = expand(targets)
    const ids = [...new Set(msgs.map((m) => m.account_id))]
    try {
      // The server's targets (Archive, Trash, Junk) come from the folder lists.
      await Promise.all(
        ids.filter((id) => !mb.folders[id]).map((id) => {
          const a = mb.accountOf(id)
          return a ? mb.loadFolders(a) : Promise.resolve()
        }),
      )
      const n = await api.bulk(refs_of(msgs), act, bulk_targets(ids, mb.folders))
      const keys = new Set(msgs.map(message_key))
      if (LEAVING.has(act)) {
        mb.took(msgs)
        mb.removeRows(keys, msgs.length === 1)
        if (!quiet) host.toast((BULK_TOASTS[act] ?? '').replace('{n}', String(n)))
      } else {
        // Only once the server took it: a failed change is no change for a later answer to keep.
        const { set, value } = flag_of(act)
        mb.flagged(keys, set, value)
        // A thread row acted on took its whole thread: its unread mark is the user's too.
        if (set === 'seen' && rows.some((r) => 'thread_unseen' in r)) mb.flagged(keys, 'thread_unseen', !value)
        mb.rows.value = with_flags(mb.rows.value, act, keys, mb.view.value?.folder === STAR)
      }
      mb.clearSelection()
      for (const id of ids) mb.loadFoldersOf(id)
    } catch (e) {
      // Messages the server no longer has (another program moved them) are not put back: the
      // list is read again, and says so once.
      if (decide(e) === 'gone') return void mb.lost(e, new Set(msgs.map(message_key)))
      // A move held for its undo time (or swiped) left the list before the server was asked:
      // its rows come back, since the mail is still where it was.
      if (LEAVING.has(act) && mb.viewKey.value === view) mb.setRows(put_back(mb.rows.value, expand(rows)))
      // A refused login of the one account acted on asks for its password, as its sync does.
      if (decide(e) === 'login' && ids.length === 1) return mb.loginRefusedOf(ids[0], bulk_failed_text(act, error_text(e)))
      host.toast(bulk_failed_text(act, error_text(e)), 'error')
    }
  }

  const { emptyFolder } = useEmptyFolder(mb, host)

  return { bulkTargets, bulk, runBulk, emptyFolder }
}
