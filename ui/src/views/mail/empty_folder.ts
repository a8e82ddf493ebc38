// Emptying the open view's folder: for good in Trash and Junk, else into Trash, after the
// window's question; the list is empty afterwards and the account's folder counts are asked again.

import { api } from '../../lib/api'
import { message_count } from '../../lib/format'
import { error_text } from '../../lib/invoke'
import { folder_with_role, type View } from '../../lib/mail_list'
import type { Mailbox } from '../../composables/mailbox'
import type { BulkHost } from './bulk'

export function useEmptyFolder(mb: Mailbox, host: Pick<BulkHost, 'toast' | 'confirm' | 'title'>) {
  /** Asks before emptying the open view: for good in Trash and Junk, else into Trash. */
  function emptyFolder() {
    const v = mb.view.value
    if (!v) return
    const trash = folder_with_role(mb.folders[v.account], 'Trash')?.name ?? null
    const permanent = mb.inBin.value
    const title = host.title()
    host.confirm(
      permanent
        ? {
            title: `Vyprázdniť ${title}?`,
            text: `Všetky správy (na serveri ${mb.rows.value.length}+) sa zmažú navždy.`,
            danger: 'Zmazať navždy',
            run: () => void runEmpty(v, permanent, trash),
          }
        : {
            title: 'Presunúť celý priečinok do koša?',
            text: `Všetky správy z „${title}“ sa presunú do koša (${trash ?? 'kôš chýba'}).`,
            danger: 'Presunúť do koša',
            run: () => void runEmpty(v, permanent, trash),
          },
    )
  }

  async function runEmpty(v: View, permanent: boolean, trash: string | null) {
    try {
      const n = await api.emptyFolder(v.account, v.folder, permanent, trash)
      mb.rows.value = []
      mb.openKey.value = null
      host.toast(`Hotovo: ${message_count(n)}`)
      mb.loadFoldersOf(v.account)
    } catch (e) {
      host.toast(error_text(e), 'error')
    }
  }

  return { emptyFolder }
}
