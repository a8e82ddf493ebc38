import { beforeEach, describe, expect, it } from 'vitest'
import { CallError } from '../../lib/bridge'
import { STAR, message_key } from '../../lib/mail_list'
import type { FolderInfo } from '../../lib/types'
import { useBulk, type BulkConfirm } from './bulk'
import { install_fake_bridge, listing, settle, summary, type FakeBridge } from '../../composables/fake_bridge'
import { useMailbox } from '../../composables/mailbox'

const folder = (name: string, role: string): FolderInfo => ({ name, display: name, delimiter: '/', role, unread: 0, total: 0 })
const FOLDERS = [folder('INBOX', 'INBOX'), folder('Archiv', 'Archive'), folder('Kos', 'Trash'), folder('Spam', 'Junk')]

let fake: FakeBridge
let toasts: string[]
let asked: BulkConfirm[]

beforeEach(() => {
  toasts = []
  asked = []
  fake = install_fake_bridge({
    list_accounts: [{ id: 'a1', email: 'ja@firma.sk', name: '' }],
    list_folders: listing(FOLDERS),
    sync_folder: [4, 3, 2, 1].map((u) => summary(u)),
    bulk: (args) => (args.refs as unknown[]).length,
    empty_folder: 5,
  })
})

async function window_at(folderName = 'INBOX') {
  const mb = useMailbox({ toast: (t) => toasts.push(t), storage: null })
  await mb.load()
  mb.start()
  if (folderName !== 'INBOX') fake.answers.sync_folder = [2, 1].map((u) => summary(u, { folder: folderName }))
  await mb.openView({ account: 'a1', folder: folderName })
  await settle()
  const b = useBulk(mb, { toast: (t) => toasts.push(t), confirm: (c) => asked.push(c), title: () => folderName })
  fake.calls.length = 0
  return { mb, b }
}

const bulk_calls = () => fake.calls.filter((c) => c[0] === 'bulk').map((c) => c[1])
const uids = (refs: unknown) => (refs as { uid: number }[]).map((r) => r.uid)

describe('bulk targets', () => {
  it('the picked messages go before the open one; with none picked, the open one; with neither, no call', async () => {
    const { mb, b } = await window_at()
    await b.bulk('seen')
    expect(bulk_calls()).toEqual([])
    mb.openMessage(mb.shown.value[0])
    expect(b.bulkTargets().map((r) => r.uid)).toEqual([4])
    mb.onPick(message_key(summary(2)), false)
    mb.onPick(message_key(summary(1)), false)
    expect(b.bulkTargets().map((r) => r.uid)).toEqual([2, 1])
    expect(b.bulkTargets([mb.shown.value[1]]).map((r) => r.uid)).toEqual([3])
  })
})

describe('bulk actions', () => {
  it('archiving sends the server its archive folder, drops the rows and says how many; with others the open one closes', async () => {
    const { mb, b } = await window_at()
    mb.openMessage(mb.shown.value[1])
    mb.onPick(message_key(summary(3)), false)
    mb.onPick(message_key(summary(2)), false)
    await b.bulk('archive')
    const [call] = bulk_calls()
    expect(call.action).toBe('archive')
    expect(uids(call.refs)).toEqual([3, 2])
    expect(call.targets).toMatchObject({ 'a1:Archive': 'Archiv', 'a1:Trash': 'Kos' })
    expect(mb.rows.value.map((r) => r.uid)).toEqual([4, 1])
    expect(mb.openKey.value).toBeNull()
    expect(mb.selection.value.size).toBe(0)
    expect(toasts).toEqual(['Archivované: 2'])
    // The counts of the folders are read again.
    expect(fake.names()).toContain('list_folders')
  })

  it.each([
    ['seen', 'seen', true],
    ['unseen', 'seen', false],
    ['flag', 'flagged', true],
    ['unflag', 'flagged', false],
  ] as const)('%s changes the row in place', async (act, field, value) => {
    const { mb, b } = await window_at()
    mb.rows.value = mb.rows.value.map((r) => ({ ...r, seen: !value, flagged: !value }))
    await b.bulk(act, [mb.shown.value[0]])
    expect(mb.rows.value.map((r) => r[field])).toEqual([value, !value, !value, !value])
    expect(toasts).toEqual([])
  })

  it('taking the star off in the starred view drops the row', async () => {
    fake.answers.cached_all = [summary(2, { flagged: true }), summary(1, { flagged: true })]
    const { mb, b } = await window_at()
    await mb.openView({ account: '*', folder: STAR })
    await b.bulk('unflag', [mb.shown.value[0]])
    expect(mb.rows.value.map((r) => r.uid)).toEqual([1])
  })

  it('trash in Trash deletes for good: by key it asks even for one, by click only for more than one', async () => {
    const { mb, b } = await window_at('Kos')
    mb.openMessage(mb.shown.value[0])
    await b.bulk('trash', undefined, false, true)
    expect(bulk_calls()).toEqual([])
    expect(asked.map((c) => [c.title, c.danger])).toEqual([['Zmazať navždy?', 'Zmazať navždy']])
    asked[0].run()
    await settle()
    expect(bulk_calls().map((c) => c.action)).toEqual(['delete'])
    expect(toasts).toEqual(['Zmazané navždy: 1'])
    await b.bulk('trash')
    expect(bulk_calls().map((c) => c.action)).toEqual(['delete', 'delete'])
    expect(asked).toHaveLength(1)
    expect(mb.rows.value).toEqual([])
  })

  it('a failing call is toasted with its text and changes nothing', async () => {
    fake.answers.bulk = new Error('Priečinok Archív chýba.')
    const { mb, b } = await window_at()
    mb.openMessage(mb.shown.value[0])
    mb.onPick(mb.openKey.value!, false)
    await b.bulk('archive')
    expect(toasts).toEqual(['Archivovanie zlyhalo: Priečinok Archív chýba.'])
    expect(mb.rows.value).toHaveLength(4)
    expect(mb.selection.value.size).toBe(1)
  })

  it('a move that fails after its rows left brings them back and says which action failed', async () => {
    fake.answers.bulk = new Error('server je zo siete nedostupný')
    const { mb } = await window_at()
    let pending: (() => unknown) | null = null
    const b = useBulk(mb, {
      toast: (t) => toasts.push(t),
      confirm: (c) => asked.push(c),
      title: () => 'INBOX',
      defer: (text, run, leave) => {
        toasts.push(text)
        leave()
        pending = run
      },
    })
    await b.bulk('archive', [mb.shown.value[1]])
    expect(mb.rows.value.map((r) => r.uid)).toEqual([4, 2, 1])
    await pending!()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([4, 3, 2, 1])
    expect(toasts).toEqual(['Archivované: 1', 'Archivovanie zlyhalo: server je zo siete nedostupný'])
  })

  // Another program moved the message away meanwhile: its row is stale, not the mail still there.
  it.each(['archive', 'flag'] as const)('%s of a message the server no longer has: not put back, the folder synced again, said once', async (act) => {
    fake.answers.bulk = () => {
      throw new CallError('správa už na serveri nie je — iný program ju asi presunul alebo zmazal; obnov priečinok', 'nenajdene', 'sprava_na_serveri_neexistuje')
    }
    const { mb } = await window_at()
    fake.answers.sync_folder = [4, 2, 1].map((u) => summary(u))
    let pending: (() => unknown) | null = null
    const b = useBulk(mb, {
      toast: (t) => toasts.push(t),
      confirm: (c) => asked.push(c),
      title: () => 'INBOX',
      defer: (_text, run, leave) => {
        leave()
        pending = run
      },
    })
    await b.bulk(act, [mb.shown.value[1]])
    await (pending as (() => unknown) | null)?.()
    await settle()
    expect(mb.rows.value.map((r) => r.uid)).toEqual([4, 2, 1])
    expect(toasts).toEqual(['Správa už na serveri nie je. Zoznam sa načítava znova zo servera.'])
    expect(fake.names()).toContain('sync_folder')
  })

  it('an action the server refused the login for asks for the password of its account, not a toast', async () => {
    fake.answers.bulk = () => {
      throw new CallError('server odmietol prihlásenie — skontroluj heslo', 'prihlasenie', 'prihlasenie_odmietnute')
    }
    const asked: [string, string][] = []
    const mb = useMailbox({ toast: (t) => toasts.push(t), storage: null, loginRefused: (a, t) => asked.push([a.id, t]) })
    await mb.load()
    await mb.openView({ account: 'a1', folder: 'INBOX' })
    await settle()
    const b = useBulk(mb, { toast: (t) => toasts.push(t), confirm: (c) => asked.push(['confirm', c.title]), title: () => 'INBOX' })
    toasts.length = 0
    await b.bulk('flag', [mb.shown.value[0]])
    expect(asked).toEqual([['a1', 'Pridanie hviezdičky zlyhalo: server odmietol prihlásenie — skontroluj heslo']])
    expect(toasts).toEqual([])
  })

  it('quiet moves say nothing (the undo toast speaks for them)', async () => {
    const { mb, b } = await window_at()
    await b.runBulk('archive', [mb.shown.value[0]], true)
    expect(toasts).toEqual([])
    expect(mb.rows.value).toHaveLength(3)
  })
})

describe('emptying a folder', () => {
  it.each([
    ['Kos', 'Vyprázdniť Kos?', 'Zmazať navždy', true],
    ['INBOX', 'Presunúť celý priečinok do koša?', 'Presunúť do koša', false],
  ] as const)('in %s asks "%s" and then empties', async (name, title, danger, permanent) => {
    const { mb, b } = await window_at(name)
    b.emptyFolder()
    expect(asked.map((c) => [c.title, c.danger])).toEqual([[title, danger]])
    expect(fake.names()).not.toContain('empty_folder')
    asked[0].run()
    await settle()
    expect(fake.calls.find((c) => c[0] === 'empty_folder')?.[1]).toEqual({ accountId: 'a1', folder: name, permanent, trash: 'Kos' })
    expect(mb.rows.value).toEqual([])
    expect(toasts).toEqual(['Hotovo: 5 správ'])
  })
})
