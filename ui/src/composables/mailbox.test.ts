import { beforeEach, describe, expect, it } from 'vitest'
import { ALL, CAL, SNOOZE, STAR, message_key, type View } from '../lib/mail_list'
import type { FolderInfo, MessageSummary } from '../lib/types'
import { deferred, listing, settle, summary, type FakeBridge } from './fake_bridge'
import { ACCOUNTS, INBOX, mailbox_fixture } from './mailbox_fixture'
import { useMailbox } from './mailbox'
import { format_date_time } from '../lib/format'
import { CallError } from '../lib/bridge'

let fake: FakeBridge
let toasts: string[]
let opened: View[]
let mailbox: ReturnType<typeof mailbox_fixture>['mailbox']

beforeEach(() => ({ fake, toasts, opened, mailbox } = mailbox_fixture()))

/** A mailbox started with `folders` listed for every account, its first view synced. */
async function started_with(folders: FolderInfo[]) {
  fake.answers.list_folders = listing(folders)
  const mb = mailbox()
  await mb.load()
  mb.start()
  await settle()
  return mb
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

  it('a server that cannot be reached keeps the folders it had, says so once and is tried again', async () => {
    const ARCHIVE = { name: 'Archív', display: 'Archív', delimiter: '/', role: 'Archive', unread: 0, total: 3 }
    const mb = await started_with([INBOX, ARCHIVE])
    const down = () => {
      throw new CallError('server neodpovedal včas — skús to znova neskôr', 'nedostupne', 'cas_vyprsal')
    }
    fake.answers.list_folders = down
    toasts.length = 0
    for (const a of mb.accounts.value) await mb.loadFolders(a)
    await mb.refresh()
    await settle()
    expect(mb.folders.a1).toEqual([INBOX, ARCHIVE])
    expect(mb.folders.a2).toEqual([INBOX, ARCHIVE])
    expect(mb.offline.value).toEqual(['a1', 'a2'])
    expect(mb.offlineNotice.value).toContain('ja@firma.sk, ja@doma.sk')
    expect(toasts.filter((t) => t.startsWith('Priečinky'))).toEqual([])
    fake.answers.list_folders = listing([INBOX])
    await mb.retryOffline()
    expect(mb.offline.value).toEqual([])
    expect(mb.offlineNotice.value).toBe('')
    expect(mb.folders.a1).toEqual([INBOX])
  })

  it('after a reload with the server down the kept folders are shown, marked offline, until a retry reaches it', async () => {
    const ARCHIVE = { name: 'Archív', display: 'Archív', delimiter: '/', role: 'Archive', unread: 0, total: 3 }
    const refused = { chyba: 'server neodpovedá (spojenie odmietol)', kind: 'nedostupne', text_id: 'spojenie_odmietnute' } as const
    fake.answers.list_folders = listing([INBOX, ARCHIVE], refused)
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    expect(mb.folders.a1).toEqual([INBOX, ARCHIVE])
    expect(mb.offline.value).toEqual(['a1', 'a2'])
    expect(mb.offlineNotice.value).toContain('ja@firma.sk, ja@doma.sk')
    expect(toasts.filter((t) => t.startsWith('Priečinky'))).toEqual([])
    await mb.retryOffline()
    expect(mb.offline.value).toEqual(['a1', 'a2'])
    fake.answers.list_folders = listing([INBOX, ARCHIVE])
    await mb.retryOffline()
    expect(mb.offline.value).toEqual([])
    expect(mb.offlineNotice.value).toBe('')
  })

  // Another window removed the account while its folders were asked for: the accounts are read
  // again and that is said once, as any other road that meets the account gone says it.
  it('a folder list of an account that is gone reads the accounts again, without a folder toast', async () => {
    fake.answers.list_folders = (args) => {
      if (args.accountId !== 'a2') return listing([INBOX])
      fake.answers.list_accounts = [ACCOUNTS[0]]
      throw new CallError('účet už v Tarvione nie je — iné okno ho mohlo odstrániť', 'nenajdene', 'ucet_neexistuje')
    }
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    expect(toasts).toEqual(['Účet už v Tarvione nie je. Zoznam sa načítava znova zo servera.'])
    expect(mb.accounts.value.map((a) => a.id)).toEqual(['a1'])
    expect(fake.names().filter((n) => n === 'list_accounts')).toHaveLength(2)
    expect(mb.folders.a1).toEqual([INBOX])
  })

  it('a folder list refused for any other kind is a toast, whatever its text says', async () => {
    fake.answers.list_folders = () => {
      throw new CallError('server neodpovedal včas', 'ine', 'imap_chyba')
    }
    const mb = mailbox()
    await mb.load()
    mb.start()
    await settle()
    expect(mb.offline.value).toEqual([])
    expect(toasts).toContain('Priečinky (ja@firma.sk): server neodpovedal včas')
  })

  it('settings set aside as damaged are said once, in Slovak, with when', async () => {
    const at = '2026-12-17T21:05:09+00:00'
    fake.answers.profile_odlozeny = () => {
      const once = at
      fake.answers.profile_odlozeny = null
      return once
    }
    const mb = mailbox()
    await mb.load()
    await settle()
    await mb.load()
    await settle()
    expect(toasts).toEqual([
      `Uložené nastavenia boli poškodené, preto sa ${format_date_time(new Date(at))} odložili bokom a platia nové. ` +
        'Skontroluj si ich, prosím.',
    ])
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
    mb.inboxChecked([summary(3)], 60, 0)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([90])
    await mb.openView({ account: '*', folder: ALL })
    mb.inboxChecked([summary(3)], 60, 0)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([3])
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.inboxChecked([summary(4)], 60, 0)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5, 6])
  })

  it.each([
    ['one account failed beside the rows of another', [summary(2), summary(1)], [2, 1], ''],
    ['every account failed, no rows', [], [], 'Účet sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný'],
  ])('all inboxes: %s — the failed accounts are said', async (_name, rows, uids, loadError) => {
    fake.answers.sync_all_inboxes = {
      rows, zlyhania: [{ account_id: 'a2', email: 'zly@firma.sk', chyba: 'IMAP: server je zo siete nedostupný' }],
    }
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    await settle()
    expect(mb.rows.value.map((r) => r.uid)).toEqual(uids)
    expect(toasts).toContain('Účet sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný')
    expect(mb.loadError.value).toBe(loadError)
  })

  it('all inboxes: an account out of reach has the offline notice, one that refused the login its password, neither a toast', async () => {
    fake.answers.sync_all_inboxes = {
      rows: [summary(2)],
      zlyhania: [
        { account_id: 'a1', email: 'ja@firma.sk', chyba: 'server odmietol prihlásenie', kind: 'prihlasenie', text_id: 'prihlasenie_odmietnute' },
        { account_id: 'a2', email: 'ja@doma.sk', chyba: 'server je zo siete nedostupný', kind: 'nedostupne', text_id: 'siet_nedostupna' },
      ],
    }
    // The folder list of the account out of reach is the one its server last gave.
    const kept = { chyba: 'server je zo siete nedostupný', kind: 'nedostupne', text_id: 'siet_nedostupna' } as const
    fake.answers.list_folders = (args) => (args.accountId === 'a2' ? listing([INBOX], kept) : listing([INBOX]))
    const asked: [string, string][] = []
    const mb = useMailbox({ toast: (t) => toasts.push(t), storage: null, loginRefused: (a, t) => asked.push([a.id, t]) })
    await mb.load()
    await mb.openView({ account: '*', folder: ALL })
    await settle()
    expect(toasts).toEqual([])
    expect(asked).toEqual([['a1', 'server odmietol prihlásenie']])
    expect(mb.offline.value).toEqual(['a2'])
  })

  it('the background inbox check renews the newest rows of a longer list and keeps the older ones', async () => {
    const many = Array.from({ length: 250 }, (_, i) => summary(250 - i))
    fake.answers.sync_all_inboxes = { rows: many, zlyhania: [] }
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    mb.loadOlder()
    await settle()
    expect(mb.rows.value).toHaveLength(250)
    mb.inboxChecked([summary(251), ...many.slice(0, 60)], 60, 0)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([251, ...many.map((r) => r.uid)])
  })

  it('a message held out while its move waits stays out of every list answered meanwhile', async () => {
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    const key = message_key(summary(2))
    const release = mb.holdOut([key])
    mb.removeRows(new Set([key]), true)
    mb.inboxChecked([summary(3), summary(2)], 60, 0)
    expect(mb.rows.value.map((r) => r.uid)).toEqual([3])
    await mb.refresh()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([1])
    release()
    release()
    mb.inboxChecked([summary(3), summary(2)], 60, 0)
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

  it('a sync the server refused the login of asks for the password instead of a toast', async () => {
    const text = 'server odmietol prihlásenie — skontroluj používateľské meno a heslo účtu'
    fake.answers.sync_folder = () => {
      throw new CallError(text, 'prihlasenie', 'prihlasenie_odmietnute')
    }
    const asked: [string, string][] = []
    const mb = useMailbox({ toast: (t) => toasts.push(t), storage: null, loginRefused: (a, t) => asked.push([a.id, t]) })
    await mb.load()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(asked).toEqual([['a1', text]])
    expect(toasts.filter((t) => t.startsWith('Synchronizácia'))).toEqual([])
  })

  it('a sync whose server is out of reach has the offline notice, not a toast, and its retry syncs the view again', async () => {
    fake.answers.sync_folder = () => {
      throw new CallError('server je zo siete nedostupný — skontroluj pripojenie na internet', 'nedostupne', 'siet_nedostupna')
    }
    const mb = mailbox()
    await mb.load()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(toasts.filter((t) => t.startsWith('Synchronizácia'))).toEqual([])
    expect(mb.offline.value).toEqual(['a1'])
    expect(mb.offlineNotice.value).toContain('ja@firma.sk')
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5])
    fake.answers.sync_folder = [summary(5), summary(6)]
    await mb.retryOffline()
    expect(mb.offline.value).toEqual([])
    expect(mb.rows.value.map((r) => r.uid)).toEqual([5, 6])
  })

  // What the list showed went away on the server (another program deleted the folder, another
  // window the account): it is read again and said once, never left standing beside a toast.
  it.each([
    ['a folder', 'priečinok na serveri už nie je — iný program ho asi zmazal alebo premenoval; obnov zoznam priečinkov', 'priecinok_na_serveri_neexistuje',
      'Priečinok na serveri už nie je. Zoznam sa načítava znova zo servera.', { account: 'a1', folder: 'INBOX' }],
    ['an account', 'účet už v Tarvione nie je — iné okno ho mohlo odstrániť', 'ucet_neexistuje',
      'Účet už v Tarvione nie je. Zoznam sa načítava znova zo servera.', { account: '*', folder: ALL }],
  ])('a sync of %s the server no longer has reads the list again and says so once', async (_name, text, id, said, next) => {
    const mb = await started_with([INBOX, { name: 'Staré', display: 'Staré', delimiter: '/', role: '', unread: 0, total: 1 }])
    fake.answers.sync_folder = () => {
      throw new CallError(text, 'nenajdene', id)
    }
    fake.answers.list_folders = listing([INBOX])
    toasts.length = 0
    await mb.openView({ account: 'a1', folder: 'Staré' })
    fake.answers.sync_folder = [summary(5)]
    await settle()
    expect(toasts).toEqual([said])
    expect(mb.view.value).toEqual(next)
    expect(mb.folders.a1).toEqual([INBOX])
  })

  it('older messages ask for the 200 below the last row; a new view starts at 100 again', async () => {
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.loadOlder()
    await settle()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    expect(fake.calls.filter((c) => c[0] === 'sync_folder').map((c) => c[1].limit)).toEqual([100, 100])
    expect(fake.calls.filter((c) => c[0] === 'load_older').map((c) => c[1])).toEqual([
      { accountId: 'a1', folder: 'INBOX', limit: 200, afterDate: summary(5).date, afterUid: 5 },
    ])
  })

  // Each press of "Načítať staršie správy" in a folder asks the back end for the page below the
  // list's last row (from its cache, or past it one batch of older mail) and appends it: the
  // rows shown are never asked for again, the folder's window is never synced again for it,
  // and a folder that ran out answers fewer rows, so the button goes.
  it('older messages append the next page only; a short answer ends the button', async () => {
    const folder = Array.from({ length: 450 }, (_, i) => summary(450 - i))
    fake.answers.sync_folder = (args) => folder.slice(0, Number(args.limit))
    fake.answers.load_older = (args: Record<string, unknown>) =>
      folder.filter((m) => m.uid < Number(args.afterUid)).slice(0, Number(args.limit))
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    const syncs = () => fake.calls.filter((c) => c[0] === 'sync_folder').length
    const before = syncs()
    for (const [rows, more] of [[300, true], [450, false]] as const) {
      mb.loadOlder()
      await settle()
      expect(mb.rows.value).toHaveLength(rows)
      expect(mb.showMore.value).toBe(more)
    }
    expect(mb.rows.value.map((m) => m.uid)).toEqual(folder.map((m) => m.uid))
    expect(syncs()).toBe(before)
    expect(fake.calls.filter((c) => c[0] === 'load_older').map((c) => [c[1].limit, c[1].afterUid])).toEqual([
      [200, 351],
      [200, 151],
    ])
  })

  // All inboxes page by the last row too: two accounts share UIDs and dates, so the row is named
  // by its account as well, and each press appends the next page of the cache only.
  it('older messages of all inboxes append the next page below the last row of every account', async () => {
    const key = (m: MessageSummary) => [m.date, m.account_id, m.uid] as const
    const newer = (a: MessageSummary, b: MessageSummary) => {
      const [x, y] = [key(a), key(b)]
      return x[0] !== y[0] ? x[0] > y[0] : x[1] !== y[1] ? x[1] > y[1] : x[2] > y[2]
    }
    const inboxes = ['a1', 'a2'].flatMap((account_id) => Array.from({ length: 250 }, (_, i) => summary(i + 1, { account_id })))
    inboxes.sort((a, b) => (newer(a, b) ? -1 : 1))
    fake.answers.cached_all = (args) => {
      const end = args.afterDate === undefined ? null : summary(Number(args.afterUid), { date: String(args.afterDate), account_id: String(args.afterAccount) })
      return inboxes.filter((m) => !end || newer(end, m)).slice(0, Number(args.limit))
    }
    fake.answers.sync_all_inboxes = (args) => ({ rows: inboxes.slice(0, Number(args.limit)), zlyhania: [] })
    const mb = mailbox()
    await mb.openView({ account: '*', folder: ALL })
    for (let i = 0; i < 2; i++) await mb.loadOlder()
    const asked = fake.calls.filter((c) => c[0] === 'cached_all').map((c) => [c[1].limit, c[1].afterAccount, c[1].afterUid])
    expect(asked).toEqual([[100, undefined, undefined], [200, 'a1', 201], [200, 'a1', 101]])
    expect(fake.names().filter((n) => n === 'sync_all_inboxes')).toHaveLength(1)
    expect(mb.rows.value.map(message_key)).toEqual(inboxes.map(message_key))
  })

  // A row the next page shares with the list (a sync brought it meanwhile) shows once; found
  // messages on the list are no page to go on from, so the press asks for the grown page.
  it('the next page adds no row twice; over found messages the grown page comes instead', async () => {
    fake.answers.load_older = [summary(5), summary(4), summary(3)]
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.loadOlder()
    await settle()
    expect(mb.rows.value.map((m) => m.uid)).toEqual([5, 6, 4, 3])
    mb.showFound([summary(90)])
    mb.loadOlder()
    await settle()
    expect(fake.calls.filter((c) => c[0] === 'load_older').map((c) => c[1])).toEqual([
      { accountId: 'a1', folder: 'INBOX', limit: 200, afterDate: summary(5).date, afterUid: 5 },
      { accountId: 'a1', folder: 'INBOX', limit: 500 },
    ])
  })

  // Scrolled to its end, the list walks the folder page by page as the button does; not over a
  // page that came short (the first screenful, the folder's last page), found messages, or
  // while a trip to the server is on its way.
  it('the end of the list asks for the next page only when the last one came full', async () => {
    const folder = Array.from({ length: 450 }, (_, i) => summary(450 - i))
    const sync = deferred<unknown>()
    fake.answers.sync_folder = () => sync.promise
    fake.answers.load_older = (args: Record<string, unknown>) =>
      folder.filter((m) => m.uid < Number(args.afterUid)).slice(0, Number(args.limit))
    const mb = mailbox()
    const opened = mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    const asked = () => fake.calls.filter((c) => c[0] === 'load_older').map((c) => c[1].afterUid)
    await mb.scrolledToEnd()
    expect(asked()).toEqual([])
    sync.resolve(folder.slice(0, 100))
    await opened
    for (let i = 0; i < 4; i++) await mb.scrolledToEnd()
    expect(asked()).toEqual([351, 151])
    expect(mb.rows.value.map((m) => m.uid)).toEqual(folder.map((m) => m.uid))
    mb.showFound([summary(90)])
    await mb.scrolledToEnd()
    expect(asked()).toHaveLength(2)
  })

  it('a second press while the first is on its way grows the page once', async () => {
    const mb = mailbox()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    mb.loadOlder()
    mb.loadOlder()
    await settle()
    expect(fake.calls.filter((c) => c[0] === 'load_older').map((c) => c[1].limit)).toEqual([200])
    expect(mb.pageSize.value).toBe(300)
  })

  // The rows of the cache show before the folder's sync answers: a press then is the user's
  // and must not be lost, so it is made once the sync has answered.
  it('a press while the folder is still syncing is made once the sync answers', async () => {
    const sync = deferred<unknown>()
    fake.answers.sync_folder = () => sync.promise
    const mb = mailbox()
    const opened = mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    expect(mb.syncing.value).toBe(true)
    mb.loadOlder()
    mb.loadOlder()
    await settle()
    expect(fake.calls.filter((c) => c[0] === 'load_older')).toEqual([])
    sync.resolve([summary(5)])
    await opened
    await settle()
    expect(fake.calls.filter((c) => c[0] === 'load_older').map((c) => c[1].limit)).toEqual([200])
    expect(mb.pageSize.value).toBe(300)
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

    // The cached first screenful can show that older mail exists before the folder's sync has
    // begun: a press then grows the page, and the sync the opening owes the folder still comes.
    it('a press before the folder has begun its sync still leaves the sync to come', async () => {
      const older = deferred<unknown>()
      fake.answers.cached_headers = limited
      fake.answers.load_older = () => older.promise
      fake.answers.sync_folder = limited
      const painted: (() => void)[] = []
      const mb = screen(painted)
      const opening = mb.openView({ account: 'a1', folder: 'INBOX' })
      await settle()
      expect(mb.syncing.value).toBe(false)
      mb.loadOlder()
      painted.splice(0).forEach((fn) => fn())
      await opening
      older.resolve(folder)
      await settle()
      expect(limits('load_older')).toEqual([200])
      expect(limits('sync_folder')).toEqual([300])
      expect(mb.rows.value).toHaveLength(250)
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
