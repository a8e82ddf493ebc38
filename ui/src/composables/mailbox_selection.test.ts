import { beforeEach, describe, expect, it } from 'vitest'
import { nextTick, shallowRef, triggerRef } from 'vue'
import { ALL, message_key } from '../lib/mail_list'
import { deferred, listing, memory_storage, settle, summary, type FakeBridge } from './fake_bridge'
import { INBOX, mailbox_fixture } from './mailbox_fixture'
import { useMailboxSelection } from './mailbox_selection'

let fake: FakeBridge
let mailbox: ReturnType<typeof mailbox_fixture>['mailbox']

beforeEach(() => ({ fake, mailbox } = mailbox_fixture()))

describe('mailbox list state', () => {
  async function opened_inbox() {
    // The back end answers newest first.
    fake.answers.sync_folder = [4, 3, 2, 1].map((u) => summary(u))
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    return mb
  }

  it('the sort order is written with the codec and read back by the next window', async () => {
    const storage = memory_storage()
    const mb = mailbox(storage)
    mb.sortBy.value = 'subject'
    await nextTick()
    expect(storage.getItem('sortBy')).toBe('subject')
    expect(mailbox(storage).sortBy.value).toBe('subject')
    expect(mailbox(null).sortBy.value).toBe('date_desc')
  })

  it('steps stay within the list and the position follows', async () => {
    const mb = await opened_inbox()
    mb.step(1)
    expect(mb.position.value).toMatchObject({ i: 0, text: '1/4' })
    mb.step(-1)
    expect(mb.position.value.i).toBe(0)
    mb.step(5)
    expect(mb.position.value).toMatchObject({ i: 3, text: '4/4' })
    expect(mb.openRow.value?.uid).toBe(1)
  })

  it('removing the open message opens its neighbour; removing another keeps the open one', async () => {
    const mb = await opened_inbox()
    mb.openMessage(mb.shown.value[1])
    const open = mb.openKey.value!
    mb.removeRows(new Set([message_key(summary(4))]), true)
    expect(mb.openKey.value).toBe(open)
    mb.removeRows(new Set([open]), true)
    expect(mb.openRow.value?.uid).toBe(2)
    mb.onSnoozed(mb.openRow.value!)
    expect(mb.openRow.value?.uid).toBe(1)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([1])
  })

  it('picking, shift-picking and clearing the selection; marking one message seen only locally', async () => {
    const mb = await opened_inbox()
    const keys = mb.shown.value.map(message_key)
    mb.onPick(keys[0], false)
    mb.onPick(keys[2], true)
    expect([...mb.selection.value]).toEqual(keys.slice(0, 3))
    mb.clearSelection()
    expect(mb.selection.value.size).toBe(0)
    mb.markSeenLocally(mb.shown.value[0])
    expect(mb.rows.value.filter((r) => r.seen).map((r) => r.uid)).toEqual([4])
    expect(fake.names()).not.toContain('set_seen')
  })

  it('the empty text follows the state, and the open folder role is read from its folder list', async () => {
    const mb = mailbox()
    expect(mb.emptyText.value).toBe('')
    await mb.load()
    expect(mb.emptyText.value).toBe('Vyber priečinok.')
    fake.answers.list_folders = listing([INBOX, { ...INBOX, name: 'Kos', role: 'Trash' }])
    fake.answers.sync_folder = [summary(3, { folder: 'Kos' })]
    await mb.openView({ account: 'a1', folder: 'Kos' })
    await settle()
    expect(mb.inBin.value).toBe(true)
    mb.openMessage(mb.shown.value[0])
    expect(mb.openFolderRole()).toBe('Trash')
    fake.answers.sync_folder = []
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(mb.emptyText.value).toBe('Priečinok je prázdny.')
  })

  it('a folder opened while another view syncs is synced once that sync ends', async () => {
    const mb = mailbox()
    await mb.load()
    const all = deferred<unknown>()
    fake.answers.sync_all_inboxes = () => all.promise
    fake.answers.cached_headers = []
    fake.answers.sync_folder = new Error('IMAP: [AUTHENTICATIONFAILED] Authentication failed.')
    void mb.openView({ account: '*', folder: ALL })
    await settle()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(fake.names()).not.toContain('sync_folder')
    all.resolve([summary(1)])
    await settle()
    expect(fake.names()).toContain('sync_folder')
    expect(mb.emptyText.value).toBe('Priečinok sa nepodarilo načítať zo servera: IMAP: [AUTHENTICATIONFAILED] Authentication failed.')
  })

  it('a folder its server does not give says why, and a search without hits says what was searched', async () => {
    const mb = mailbox()
    await mb.load()
    fake.answers.cached_headers = []
    fake.answers.sync_folder = new Error('IMAP: [AUTHENTICATIONFAILED] Authentication failed.')
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    expect(mb.emptyText.value).toBe('Priečinok sa nepodarilo načítať zo servera: IMAP: [AUTHENTICATIONFAILED] Authentication failed.')
    fake.answers.sync_folder = [summary(5)]
    await mb.refresh()
    expect(mb.shown.value.length).toBe(1)
    mb.search.value = 'faktura'
    expect(mb.shown.value.length).toBe(0)
    expect(mb.emptyText.value).toMatch(/^Nič sa nenašlo pre „faktura“\. Pole hľadá v odosielateľoch a predmetoch stiahnutých správ, nie v ich texte/)
    // Another view starts without the old failure.
    fake.answers.sync_folder = new Error('x')
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    fake.answers.sync_folder = []
    mb.search.value = ''
    await mb.openView({ account: 'a1', folder: 'Projekty' })
    await settle()
    expect(mb.emptyText.value).toBe('Priečinok je prázdny.')
  })
})

it('a page below a long list does not look for the open row again among the rows above it', () => {
  let reads = 0
  const watched = (uid: number) => new Proxy(summary(uid), { get: (t, k) => (reads++, Reflect.get(t, k)) })
  const rows = Array.from({ length: 500 }, (_, i) => (i === 400 ? summary(1000 - i) : watched(1000 - i)))
  const shown = shallowRef(rows)
  const sel = useMailboxSelection({ rows: shallowRef(rows), shown, folders: {} })
  sel.openMessage(rows[400])
  expect(sel.position.value.text).toBe('401/500')
  reads = 0
  rows.push(...Array.from({ length: 200 }, (_, i) => watched(500 - i)))
  triggerRef(shown)
  expect([sel.position.value.text, sel.openRow.value?.uid, reads]).toEqual(['401/700', 600, 0])
  // The list changed otherwise: the open row is found where it is now.
  shown.value = rows.slice(100)
  expect(sel.position.value.text).toBe('301/600')
})
