// The mailbox's tests share one fake back end: two accounts with an inbox each, a settings
// answer, cached and synced rows; each test starts from a fresh one and reads what the mailbox
// toasted and which views it opened.

import type { View } from '../lib/mail_list'
import { install_fake_bridge, listing, summary } from './fake_bridge'
import { useMailbox } from './mailbox'

export const INBOX = { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 0 }
export const ACCOUNTS = [{ id: 'a1', email: 'ja@firma.sk', name: 'Ja' }, { id: 'a2', email: 'ja@doma.sk', name: '' }]

export function mailbox_fixture() {
  const toasts: string[] = []
  const opened: View[] = []
  const fake = install_fake_bridge({
    list_accounts: ACCOUNTS,
    get_profile: { default_account: 'ja@firma.sk' },
    accounts_missing_password: ['a2'],
    list_folders: listing([INBOX]),
    cached_all: [summary(1)],
    sync_all_inboxes: { rows: [summary(2), summary(1)], zlyhania: [] },
    cached_headers: [summary(5)],
    sync_folder: [summary(5), summary(6)],
  })
  const mailbox = (storage: Storage | null = null) =>
    useMailbox({ toast: (t) => toasts.push(t), storage, opening: (v) => opened.push(v) })
  return { fake, toasts, opened, mailbox }
}
