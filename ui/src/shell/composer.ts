// The window's composer: which preset is open and from which account it sends, what happens
// after a send or a scheduled send, and the mailto links that open it.

import { computed, ref, shallowRef, watch, type Ref } from 'vue'
import { companion_account } from '../lib/companion_mail'
import type { ComposePreset } from '../lib/compose'
import { format_snooze_time } from '../lib/format'
import { text_to_paragraphs } from '../lib/html_text'
import type { MailtoRecord } from '../lib/links'
import { folder_label, folder_with_role, type View } from '../lib/mail_list'
import { sending_account } from '../lib/sending_account'
import { STAY, type BackLayer } from './back_nav'
import type { Account, FolderInfo, ListRow, Profile } from '../lib/types'

export interface ComposerHost {
  accounts: Ref<Account[]>
  profile: Ref<Profile | null>
  folders: Record<string, FolderInfo[]>
  view: Ref<View | null>
  openRow: Ref<ListRow | null>
  /** The skin in effect (the settings' preview while it shows one). */
  skin: () => string | undefined
  toast: (text: string) => void
  /** Said to a screen reader without a toast on the screen. */
  announce: (text: string) => void
  /** "Nová správa" in a companion mailbox: true when that view opened its own composer. */
  companionNew: () => boolean
  /** After a companion reply was sent. */
  companionSent: () => void
  /** After a send: the list again, keeping the open message and the selection. */
  refreshList: () => void
  outboxChanged: () => void
}

/** How long after a composer closes the next waiting mail link opens. */
export const MAILTO_AFTER_CLOSE_MS = 250

export interface ComposerState {
  accountId: string
  preset: ComposePreset
}

/** What the window asks of the open composer dialog. */
export interface ComposerBox {
  hasDraft(): boolean
}

export function useComposer(host: ComposerHost) {
  const compose = shallowRef<ComposerState | null>(null)
  /** The open dialog, once mounted. */
  const box = shallowRef<ComposerBox | null>(null)
  const hasDraft = () => !!box.value?.hasDraft()
  // Back never throws away what was typed: a composer with a draft stays, and says how to close it.
  const back: BackLayer = ['composer', () => compose.value, () => {
    if (hasDraft()) {
      host.toast('Rozpísaná správa ostáva otvorená — zavrieš ju tlačidlom Zahodiť.')
      return STAY
    }
    compose.value = null
  }]
  const flight = ref(false)
  const account = computed(() => {
    const k = compose.value?.preset.kabrix
    if (k) return companion_account(k)
    const list = host.accounts.value
    return list.find((a) => a.id === compose.value?.accountId) ?? list[0] ?? null
  })
  const sentInfo = computed(() => {
    const a = account.value
    return a ? folder_with_role(host.folders[a.id], 'Sent') : undefined
  })
  const sentFolder = computed(() => sentInfo.value?.name ?? '')
  /** The sent folder as the sidebar names it ("Odoslané", not the server's "Sent"). */
  const sentLabel = computed(() => (sentInfo.value ? folder_label(sentInfo.value) : ''))

  /**
   * The sending account of a composer about to open: `picked` when the caller names the account
   * itself (an outbox entry), else by the common order from the preset, the open message and the view.
   */
  function senderAccount(preset: ComposePreset = {}, picked = '', open = ''): string {
    return sending_account({
      accounts: host.accounts.value,
      picked,
      newMessage: !preset.inReplyTo,
      defaultEmail: host.profile.value?.default_account,
      openAccount: open || host.openRow.value?.account_id,
      viewAccount: host.view.value?.account,
    })
  }
  /** accountId: the account of the message the composer starts from (a reply's), or empty. */
  function open(accountId: string, preset: ComposePreset, picked = '') {
    if (host.accounts.value.length === 0) return
    compose.value = { accountId: senderAccount(preset, picked, accountId), preset }
  }
  /** A preset that names its own sending (a companion mailbox's). */
  function openAs(state: ComposerState) {
    compose.value = state
  }
  /** "Nová správa": in a companion mailbox a new message of that mailbox. */
  function newMessage() {
    if (!host.companionNew()) open('', {})
  }
  /**
   * copyProblem: why the sent message has no copy in the sent folder, or that nobody knows
   * whether it went; empty when all went well. Either way the message waits in the outbox.
   */
  function sent(copyProblem = '') {
    const viaCompanion = !!compose.value?.preset.kabrix
    compose.value = null
    // Only the tarvion skin has the flight; the others say it in words, and so does the flight
    // to a screen reader. A missing copy is said in every skin.
    if (host.skin() === 'tarvion') {
      flight.value = true
      if (!copyProblem) host.announce('Odoslané')
    } else if (!copyProblem) host.toast('Odoslané')
    if (copyProblem) {
      host.toast(copyProblem)
      host.outboxChanged()
    }
    // A companion reply keeps its thread open: the threads and the thread load again.
    if (viaCompanion) return void host.companionSent()
    host.refreshList()
  }
  function scheduled(when: string) {
    compose.value = null
    host.toast(`Odošle sa ${format_snooze_time(new Date(when))}`)
    host.outboxChanged()
  }
  // Mail links that came while a composer was open: each opens a moment after the composer
  // before it closes, so no draft is replaced and no link is dropped.
  const waiting: MailtoRecord[] = []
  const openMailto = (m: MailtoRecord) =>
    open('', { to: m.to, cc: m.cc, bcc: m.bcc, subject: m.subject, draft: text_to_paragraphs(m.body) })
  function mailto(m: MailtoRecord) {
    if (host.accounts.value.length === 0) return host.toast('Na písanie správy najprv pridaj účet (Nastavenia → Účty).')
    if (compose.value || waiting.length > 0) {
      waiting.push(m)
      return host.toast('Nová správa z odkazu sa otvorí po zavretí rozpísanej.')
    }
    openMailto(m)
  }
  watch(compose, (now) => {
    if (now || waiting.length === 0) return
    setTimeout(() => {
      const next = compose.value ? undefined : waiting.shift()
      if (next) openMailto(next)
    }, MAILTO_AFTER_CLOSE_MS)
  })
  /** The composer's own choice of sending account. */
  function from(id: string) {
    compose.value = { ...compose.value!, accountId: id }
  }
  return { compose, box, hasDraft, back, flight, account, sentFolder, sentLabel, open, openAs, newMessage, sent, scheduled, mailto, from }
}
