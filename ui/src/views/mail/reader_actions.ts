// What the open message's reader does to the mailbox beyond showing it: snoozing, the spam
// rules ("Do spamu aj budúce", "Nie je spam a vždy povoliť") with the moves they go with, and
// deleting for good after asking. The reader hands in its message, the profile, and how the
// window moves messages; the menus stay the reader's own.

import { api } from '../../lib/api'
import { ask_confirmation } from '../../lib/confirm'
import { format_snooze_time } from '../../lib/format'
import { error_text } from '../../lib/invoke'
import { thread_size } from '../../lib/mail_list'
import { delete_count_text, with_spam_rule } from '../../lib/reader'
import type { ListRow, Profile } from '../../lib/types'

export interface ReaderActionsHost {
  row: () => ListRow
  profile: () => Profile | null
  /** How many messages are picked in the list (a deletion then covers them). */
  selectionSize: () => number
  sender: () => string
  /** A failure ('error') is read out as an alert. */
  toast: (text: string, kind?: 'error') => void
  profileChanged: (p: Profile) => void
  snoozed: (r: ListRow) => void
  /** The window's bulk action over the picked or the open message; settles once done. */
  bulk: (action: string) => Promise<void>
  /** The open view is read again (other messages may have moved). */
  reopen: () => void
  newId?: () => string
}

const random_id = () => (typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : String(Date.now()))

export function useReaderActions(host: ReaderActionsHost) {
  async function snoozeTo(when: Date) {
    if (!(when.getTime() > Date.now())) {
      host.toast('Čas musí byť v budúcnosti')
      return
    }
    const r = host.row()
    try {
      const p = await api.snooze(r.account_id, r.folder, r.uid, when.toISOString())
      host.profileChanged(p)
      host.snoozed(r)
      host.toast('Odložené na ' + format_snooze_time(when))
    } catch (e) {
      host.toast(error_text(e), 'error')
    }
  }

  async function addSpamRule(druh: 'blok' | 'povol', value: string): Promise<boolean> {
    const profile = host.profile()
    if (!profile) return false
    const id = (host.newId ?? random_id)()
    try {
      host.profileChanged(await api.setProfile(with_spam_rule(profile, druh, value, id, new Date()), ['spam']))
      return true
    } catch (e) {
      host.toast(error_text(e), 'error')
      return false
    }
  }

  async function spamForever(value: string) {
    const ok = await ask_confirmation({
      nadpis: 'Do spamu aj všetko budúce?',
      text: `Správa pôjde do Spamu a každá ďalšia nová správa od ${value} sa na všetkých tvojich zariadeniach presunie do Spamu hneď po stiahnutí (aj tie, čo už sú v doručených). Pravidlo zrušíš v Nastavenia → Pravidlá.`,
      ano: 'Do spamu aj budúce',
    })
    if (!ok || !(await addSpamRule('blok', value))) return
    // The rules run over the mailbox only once this message has reached Junk.
    await host.bulk('junk')
    try {
      const n = await api.spamUplatnitTeraz()
      if (n > 0) {
        host.toast('Do spamu presunuté aj ďalšie: ' + n)
        host.reopen()
      }
    } catch (e) {
      host.toast(error_text(e), 'error')
    }
  }

  async function notSpamAllow() {
    await addSpamRule('povol', host.sender())
    void host.bulk('inbox')
  }

  async function deleteForever() {
    const n = host.selectionSize() > 0 ? host.selectionSize() : thread_size(host.row())
    const ok = await ask_confirmation({ nadpis: 'Vymazať navždy?', text: delete_count_text(n), ano: 'Vymazať navždy', nebezpecne: true })
    if (ok) void host.bulk('delete')
  }

  return { snoozeTo, spamForever, notSpamAllow, deleteForever }
}
