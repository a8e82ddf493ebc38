// The window's keyboard: one listener on the window turns a key into an action of the list,
// the open message or the window, unless a dialog, a menu or a text field has the key.

import { onBeforeUnmount, onMounted, ref } from 'vue'
import { is_typing_target, key_action, modal_open, read_toggle, spam_move, star_toggle } from '../lib/keys'
import { confirmation_open } from '../lib/confirm'
import type { Mailbox } from '../composables/mailbox'
import type { MailView } from '../views/mail/mail_view'

export interface KeysHost {
  mailbox: Mailbox
  mail: MailView
  /** A dialog of the window itself is open (the composer, the account dialog, a window confirmation). */
  dialog: () => boolean
  /** A menu of the list's header is open. */
  menu: () => boolean
  closeMenus: () => void
  selectAll: () => void
  newMessage: () => void
  focusSearch: () => void
}

export function useKeys(host: KeysHost) {
  const { mailbox: mb, mail } = host
  const { bulk } = mail
  /** The list of keys (`?`) is open. */
  const help = ref(false)

  function onKey(e: KeyboardEvent) {
    const reader = mail.reader.value
    const dialog = !!(host.dialog() || confirmation_open() || modal_open(document))
    const menu = host.menu() || !!reader?.menuOpen()
    const action = key_action(e, { typing: is_typing_target(e.target), dialog, menu })
    if (!action) return
    const openRow = mb.openRow.value
    const selection = mb.selection.value
    switch (action) {
      case 'refresh':
        e.preventDefault()
        void mb.refresh()
        break
      case 'select_all':
        e.preventDefault()
        host.selectAll()
        break
      case 'escape':
        mb.clearSelection()
        host.closeMenus()
        reader?.closeMenus()
        break
      case 'next':
      case 'prev':
        e.preventDefault()
        // The focus goes with the open row, wherever it was.
        mail.list.value?.follow()
        mb.step(action === 'next' ? 1 : -1)
        break
      case 'undo':
        if (!mail.swipe.undoText.value) break
        e.preventDefault()
        mail.swipe.undoBack()
        break
      case 'help':
        e.preventDefault()
        help.value = true
        break
      case 'toggle_pick':
        if (mb.openKey.value) mb.onPick(mb.openKey.value, false)
        break
      case 'archive':
        void bulk('archive')
        break
      case 'trash':
        e.preventDefault()
        void bulk('trash', undefined, false, true)
        break
      case 'reply':
        e.preventDefault()
        void reader?.reply()
        break
      case 'reply_all':
        e.preventDefault()
        void reader?.replyAll()
        break
      case 'forward':
        e.preventDefault()
        void reader?.forward()
        break
      case 'summary':
        reader?.summarize()
        break
      case 'snooze':
        reader?.toggleSnooze()
        break
      case 'spam': {
        const act = spam_move(mb.openFolderRole(), !!openRow)
        if (act) void bulk(act)
        break
      }
      case 'compose':
        e.preventDefault()
        host.newMessage()
        break
      case 'toggle_read': {
        const act = read_toggle(selection.size, openRow)
        if (act) void bulk(act, selection.size > 0 ? undefined : [openRow!])
        break
      }
      case 'toggle_star': {
        const act = star_toggle(selection.size, openRow)
        if (act) void bulk(act, selection.size > 0 ? undefined : [openRow!])
        break
      }
      case 'search':
        e.preventDefault()
        host.focusSearch()
        break
    }
  }

  onMounted(() => window.addEventListener('keydown', onKey))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKey))
  return { help }
}

export type Keys = ReturnType<typeof useKeys>
