import { beforeEach, expect, it } from 'vitest'
import { message_key } from '../../lib/mail_list'
import { useBulk } from './bulk'
import { useSwipeUndo } from './swipe_undo'
import { install_fake_bridge, settle, summary, type FakeBridge } from '../../composables/fake_bridge'
import { useMailbox } from '../../composables/mailbox'

let fake: FakeBridge

beforeEach(() => {
  fake = install_fake_bridge({
    list_accounts: [{ id: 'a1', email: 'ja@firma.sk', name: '' }],
    list_folders: [{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 0 }],
    sync_folder: [4, 3, 2, 1].map((u) => summary(u)),
    bulk: (args) => (args.refs as unknown[]).length,
  })
})

it('a row that left for its undo time is not brought back by a sync meanwhile; "Späť" and the sent step end the hold', async () => {
  const mb = useMailbox({ toast: () => {}, storage: null })
  await mb.load()
  mb.start()
  await mb.openView({ account: 'a1', folder: 'INBOX' })
  await settle()
  const b = useBulk(mb, { toast: () => {}, confirm: () => {}, title: () => 'INBOX' })
  const sw = useSwipeUndo(mb, { runBulk: b.runBulk, toast: () => {} })
  const uids = () => mb.rows.value.map((r) => r.uid)
  const leave = (uid: number) => {
    const row = summary(uid)
    sw.defer('Do koša: 1', () => b.runBulk('trash', [row], true), () => mb.removeRows(new Set([message_key(row)]), true))
  }

  leave(2)
  await mb.refresh()
  expect(uids()).toEqual([4, 3, 1])
  sw.undoBack()
  expect(uids()).toEqual([4, 3, 2, 1])
  await mb.refresh()
  expect(uids()).toEqual([4, 3, 2, 1])

  leave(3)
  await sw.settle()
  expect(fake.calls.filter((c) => c[0] === 'bulk').length).toBe(1)
  // The fake server still lists it: once the step is sent, the server's word counts again.
  await mb.refresh()
  expect(uids()).toEqual([4, 3, 2, 1])
})
