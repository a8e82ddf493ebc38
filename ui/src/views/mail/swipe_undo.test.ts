import { beforeEach, expect, it } from 'vitest'
import { message_key } from '../../lib/mail_list'
import { useBulk } from './bulk'
import { useSwipeUndo } from './swipe_undo'
import { install_fake_bridge, listing, settle, summary, type FakeBridge } from '../../composables/fake_bridge'
import { useMailbox } from '../../composables/mailbox'

let fake: FakeBridge

beforeEach(() => {
  fake = install_fake_bridge({
    list_accounts: [{ id: 'a1', email: 'ja@firma.sk', name: '' }],
    list_folders: listing([{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 0 }]),
    sync_folder: [4, 3, 2, 1].map((u) => summary(u)),
    bulk: (args) => (args.refs as unknown[]).length,
  })
})

// The INBOX of four messages open, with the bulk actions and the swipes over it.
async function inbox_window(toast: (t: string) => void = () => {}) {
  const mb = useMailbox({ toast: () => {}, storage: null })
  await mb.load()
  mb.start()
  await mb.openView({ account: 'a1', folder: 'INBOX' })
  await settle()
  const b = useBulk(mb, { toast: () => {}, confirm: () => {}, title: () => 'INBOX' })
  const sw = useSwipeUndo(mb, { runBulk: b.runBulk, toast })
  const uids = () => mb.rows.value.map((r) => r.uid)
  return { mb, b, sw, uids }
}

it('a row that left for its undo time is not brought back by a sync meanwhile; "Späť" and the sent step end the hold', async () => {
  const { mb, b, sw, uids } = await inbox_window()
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

it('"Späť" puts back the row that left and keeps the mail that came meanwhile', async () => {
  const { mb, b, sw, uids } = await inbox_window()
  const row = summary(2)
  sw.defer('Do koša: 1', () => b.runBulk('trash', [row], true), () => mb.removeRows(new Set([message_key(row)]), true))
  fake.answers.sync_folder = [5, 4, 3, 2, 1].map((u) => summary(u))
  await mb.refresh()
  expect(uids()).toEqual([5, 4, 3, 1])
  sw.undoBack()
  expect(uids()).toEqual([5, 4, 3, 2, 1])
})

it('a move to a folder that fails brings back the rows it did not move and names the move', async () => {
  fake.answers.move_message = (args) => {
    if (args.uid === 2) throw 'server je zo siete nedostupný'
    return null
  }
  const toasts: string[] = []
  const { sw, uids } = await inbox_window((t) => toasts.push(t))
  sw.moveSheet([summary(3), summary(2)])
  sw.sheetMove({ name: 'Projekty', display: 'Projekty', delimiter: '/', role: '', unread: 0, total: 0 })
  expect(uids()).toEqual([4, 1])
  await sw.settle()
  expect(uids()).toEqual([4, 2, 1])
  expect(toasts).toEqual(['Presun do „Projekty“ zlyhal: server je zo siete nedostupný'])
})
