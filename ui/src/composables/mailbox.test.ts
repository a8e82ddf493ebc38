import { beforeEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { ALL, CAL, SNOOZE, STAR, message_key, type View } from '../lib/mail_list'
import { deferred, install_fake_bridge, memory_storage, settle, summary, type FakeBridge } from './fake_bridge'
import { useMailbox } from './mailbox'

const INBOX = { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 0 }
const ACCOUNTS = [{ id: 'a1', email: 'ja@firma.sk', name: 'Ja' }, { id: 'a2', email: 'ja@doma.sk', name: '' }]

let fake: FakeBridge
let toasts: string[]
let opened: View[]

beforeEach(() => {
  toasts = []
  opened = []
  fake = install_fake_bridge({
    list_accounts: ACCOUNTS,
    get_profile: { default_account: 'ja@firma.sk' },
    accounts_missing_password: ['a2'],
    list_folders: [INBOX],
    cached_all: [summary(1)],
    sync_all_inboxes: [summary(2), summary(1)],
    cached_headers: [summary(5)],
    sync_folder: [summary(5), summary(6)],
  })
})

function mailbox(storage: Storage | null = null) {
  return useMailbox({ toast: (t) => toasts.push(t), storage, opening: (v) => opened.push(v) })
}

describe('mailbox loading', () => {
  it('loads accounts, profile and missing passwords, then every folder list and the first view, synced', async () => {
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    expect(mb.accounts.value.map((a) => a.id)).toEqual(['a1', 'a2'])
    expect(mb.missing.value).toEqual(['a2'])
    expect(Object.keys(mb.folders).sort()).toEqual(['a1', 'a2'])
    expect(mb.view.value).toEqual({ account: '*', folder: ALL })
    expect(opened).toEqual([{ account: '*', folder: ALL }])
    // The cached rows first, then the synced ones replace them.
    expect(fake.names().filter((n) => n.startsWith('cached') || n.startsWith('sync'))).toEqual(['cached_all', 'sync_all_inboxes'])
    expect(mb.shown.value.map((r) => r.uid)).toEqual([2, 1])
  })

  it('a failing account list is toasted and leaves no accounts; a failing password check none missing', async () => {
    fake.answers.list_accounts = new Error('Databáza je zamknutá.')
    fake.answers.accounts_missing_password = new Error('x')
    const mb = mailbox()
    await mb.load()
    mb.start()
    expect(mb.accounts.value).toEqual([])
    expect(mb.missing.value).toEqual([])
    expect(toasts).toEqual(['Databáza je zamknutá.'])
    expect(mb.view.value).toBeNull()
  })

  it('the first list is asked for and shown without waiting for the password lookup, whose marks come after', async () => {
    const vault = deferred<unknown>()
    fake.answers.accounts_missing_password = () => vault.promise
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    expect(mb.shown.value.map((r) => r.uid)).toEqual([2, 1])
    expect(mb.missing.value).toEqual([])
    vault.resolve(['a1'])
    await settle()
    expect(mb.missing.value).toEqual(['a1'])
  })

  it('the accounts, the settings and the first rows are asked for together, before any answers', async () => {
    const held = deferred<unknown>()
    for (const c of ['list_accounts', 'get_profile', 'cached_all', 'accounts_missing_password']) fake.answers[c] = () => held.promise
    const mb = mailbox()
    const loading = mb.load()
    await settle()
    expect(fake.names().sort()).toEqual(['accounts_missing_password', 'cached_all', 'get_profile', 'list_accounts'])
    held.resolve(ACCOUNTS)
    await loading
    expect(mb.accounts.value).toEqual(ACCOUNTS)
    mb.start()
    await settle()
    // The rows asked for at load serve the first view: all inboxes are not asked for twice.
    expect(fake.names().filter((n) => n === 'cached_all')).toEqual(['cached_all'])
    expect(mb.view.value).toEqual({ account: '*', folder: ALL })
  })

  it('a password lookup of an earlier load never overwrites the marks of a later one', async () => {
    const older = deferred<unknown>()
    fake.answers.accounts_missing_password = () => older.promise
    const mb = mailbox()
    await mb.load()
    fake.answers.accounts_missing_password = ['a2']
    await mb.load()
    await settle()
    older.resolve(['a1', 'a2'])
    await settle()
    expect(mb.missing.value).toEqual(['a2'])
  })

  it('with a view open, a reload asks for no first rows and leaves the view as it is', async () => {
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    const before = fake.names().length
    await mb.load()
    mb.start()
    await settle()
    expect(fake.names().slice(before).filter((n) => n.startsWith('cached'))).toEqual([])
    expect(mb.view.value).toEqual({ account: 'a1', folder: 'INBOX' })
  })

  it('rows of a view opened earlier never replace those of the view opened after it', async () => {
    const slow = deferred<unknown>()
    fake.answers.cached_headers = (args) => (args.folder === 'Stare' ? slow.promise : [summary(9, { folder: 'Nove' })])
    fake.answers.sync_folder = (args) => (args.folder === 'Stare' ? [summary(8, { folder: 'Stare' })] : [summary(9, { folder: 'Nove' })])
    const mb = mailbox()
    const first = mb.openView({ account: 'a1', folder: 'Stare' })
    await mb.openView({ account: 'a1', folder: 'Nove' })
    slow.resolve([summary(7, { folder: 'Stare' })])
    await first
    expect(mb.view.value?.folder).toBe('Nove')
    expect(mb.rows.value.map((r) => r.uid)).toEqual([9])
    expect(fake.calls.filter((c) => c[0] === 'sync_folder').map((c) => c[1].folder)).toEqual(['Nove'])
  })

  it.each([
    [STAR, []],
    [SNOOZE, []],
    [CAL, [CAL]],
  ])('view %s is never synced with the server; a view of its own reloads itself', async (folder, own) => {
    const reloaded: string[] = []
    const mb = useMailbox({ toast: (t) => toasts.push(t), storage: null, refreshOwn: (f) => reloaded.push(f) })
    await mb.openView({ account: '*', folder })
    await mb.refresh()
    expect(fake.names().filter((n) => n.startsWith('sync'))).toEqual([])
    expect(reloaded).toEqual(own)
  })

  it('found messages shown during a sync are not replaced by the sync\'s answer', async () => {
    const held = deferred<unknown>()
    fake.answers.sync_folder = () => held.promise
    const mb = mailbox()
    const opening = mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    mb.showFound([summary(90)])
    held.resolve([summary(5), summary(6)])
    await opening
    expect(mb.rows.value.map((r) => r.uid)).toEqual([90])
    expect(mb.syncing.value).toBe(false)
    // The next sync asked for is the user's own: it shows the folder again.
    fake.answers.sync_folder = [summary(5), summary(6)]
    await mb.refresh()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5, 6])
  })

  it('the background inbox check leaves found messages alone, and fills all inboxes again after', async () => {
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    mb.showFound([summary(90)])
    mb.inboxChecked([summary(3)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([90])
    await mb.openView({ account: '*', folder: ALL })
    mb.inboxChecked([summary(3)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([3])
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.inboxChecked([summary(4)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5, 6])
  })

  it('the background inbox check renews the newest rows of a longer list and keeps the older ones', async () => {
    const many = Array.from({ length: 250 }, (_, i) => summary(250 - i))
    fake.answers.sync_all_inboxes = many
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    mb.loadOlder()
    await settle()
    expect(mb.rows.value).toHaveLength(250)
    mb.inboxChecked([summary(251), ...many.slice(0, 60)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([251, ...many.map((r) => r.uid)])
  })

  it('a message held out while its move waits stays out of every list answered meanwhile', async () => {
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    const key = message_key(summary(2))
    const release = mb.holdOut([key])
    mb.removeRows(new Set([key]), true)
    mb.inboxChecked([summary(3), summary(2)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([3])
    await mb.refresh()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([1])
    release()
    release()
    mb.inboxChecked([summary(3), summary(2)], 60)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([3, 2])
  })

  it('a refresh nobody asked for (a scheduler pass) leaves found messages alone', async () => {
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.showFound([summary(90)])
    const syncs = fake.names().filter((n) => n === 'sync_folder').length
    await mb.refreshUnlessFound()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([90])
    expect(fake.names().filter((n) => n === 'sync_folder').length).toBe(syncs)
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    await mb.refreshUnlessFound()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5, 6])
  })

  it('a failed sync is toasted, keeps the cached rows and ends the spinner', async () => {
    fake.answers.sync_folder = new Error('Server neodpovedá.')
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(toasts).toEqual(['Synchronizácia: Server neodpovedá.'])
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5])
    expect(mb.syncing.value).toBe(false)
  })

  it('older messages ask for 200 more; a new view starts at 100 again', async () => {
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.loadOlder()
    await settle()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(fake.calls.filter((c) => c[0] === 'sync_folder').map((c) => c[1].limit)).toEqual([100, 300, 100])
  })

  describe('a first screenful, then the rest of the page', () => {
    // A folder of 250 cached rows, newest first, that answers as many as asked for.
    const folder = Array.from({ length: 250 }, (_, i) => summary(250 - i))
    const limited = (args: Record<string, unknown>) => folder.slice(0, Number(args.limit))
    const screen = (painted: (() => void)[]) =>
      useMailbox({ toast: (t) => toasts.push(t), storage: null, screenRows: () => 12, afterPaint: (fn) => painted.push(fn) })
    const limits = (cmd: string) => fake.calls.filter((c) => c[0] === cmd).map((c) => c[1].limit)

    it.each([
      ['cached_all', 'sync_all_inboxes', { account: '*', folder: ALL }],
      ['cached_headers', 'sync_folder', { account: 'a1', folder: 'INBOX' }],
    ])('%s asks for one screen, and for the page once that is painted; the sync comes after', async (cached, sync, v) => {
      fake.answers[cached] = limited
      fake.answers[sync] = new Error('offline')
      const painted: (() => void)[] = []
      const mb = screen(painted)
      const opening = mb.openView(v)
      await settle()
      expect(limits(cached)).toEqual([12])
      expect(mb.rows.value).toHaveLength(12)
      expect(fake.names()).not.toContain(sync)
      painted.splice(0).forEach((fn) => fn())
      await opening
      expect(limits(cached)).toEqual([12, 100])
      expect(limits(sync)).toEqual([100])
      // Offline, the cached page stays whole.
      expect(mb.rows.value.map((r) => r.uid)).toEqual(folder.slice(0, 100).map((r) => r.uid))
      expect(mb.showMore.value).toBe(true)
    })

    it('the start asks all inboxes for one screen; a folder shorter than that asks nothing more', async () => {
      fake.answers.cached_all = [summary(2), summary(1)]
      const painted: (() => void)[] = []
      const mb = screen(painted)
      await mb.load()
      mb.start()
      await settle()
      expect(limits('cached_all')).toEqual([12])
      expect(painted).toHaveLength(0)
      expect(fake.names()).toContain('sync_all_inboxes')
    })

    it('the starred view asks for one screen, then its 300', async () => {
      fake.answers.cached_all = limited
      const painted: (() => void)[] = []
      const mb = screen(painted)
      const opening = mb.openView({ account: '*', folder: STAR })
      await settle()
      painted.splice(0).forEach((fn) => fn())
      await opening
      expect(limits('cached_all')).toEqual([12, 300])
      expect(mb.rows.value).toHaveLength(250)
    })

    it('a list changed before the rest came keeps the change until the sync', async () => {
      fake.answers.cached_headers = limited
      fake.answers.sync_folder = limited
      const painted: (() => void)[] = []
      const mb = screen(painted)
      const opening = mb.openView({ account: 'a1', folder: 'INBOX' })
      await settle()
      mb.removeRows(new Set([message_key(folder[0])]), true)
      painted.splice(0).forEach((fn) => fn())
      await opening
      expect(limits('cached_headers')).toEqual([12])
      expect(limits('sync_folder')).toEqual([100])
      expect(mb.rows.value).toHaveLength(100)
    })

    it('the rest of a view left meanwhile never lands in the next one', async () => {
      const held = deferred<unknown>()
      fake.answers.cached_headers = (args) => (args.folder === 'INBOX' && Number(args.limit) > 12 ? held.promise : limited(args))
      const painted: (() => void)[] = []
      const mb = screen(painted)
      const inbox = mb.openView({ account: 'a1', folder: 'INBOX' })
      await settle()
      painted.splice(0).forEach((fn) => fn())
      await settle()
      const bin = mb.openView({ account: 'a1', folder: 'Kos' })
      await settle()
      held.resolve(folder)
      await inbox
      expect(mb.view.value?.folder).toBe('Kos')
      expect(mb.rows.value).toHaveLength(12)
      painted.splice(0).forEach((fn) => fn())
      await bin
      expect(fake.calls.filter((c) => c[0] === 'sync_folder').map((c) => c[1].folder)).toEqual(['Kos'])
    })
  })

  it('clearAll forgets the view, rows, open message, selection and folders', async () => {
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    mb.openMessage(mb.shown.value[0])
    mb.onPick(mb.openKey.value!, false)
    mb.clearAll()
    expect([mb.view.value, mb.rows.value, mb.openKey.value, mb.selection.value.size, Object.keys(mb.folders)]).toEqual([null, [], null, 0, []])
  })
})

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
    fake.answers.list_folders = [INBOX, { ...INBOX, name: 'Kos', role: 'Trash' }]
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
