import { expect, it } from 'vitest'
import { ALL, STAR } from '../../lib/mail_list'
import type { Account, FolderInfo, ListRow } from '../../lib/types'
import { folder_namer } from '../../lib/folder_tree'
import { list_item } from './list_item'

const acc = (id: string, email: string) => ({ id, name: 'Práca', email, color: '#123456' }) as Account
const row = (account_id: string) => ({ account_id, folder: 'INBOX', uid: 1, subject: 'A', from_name: '', from_email: 'e@x.sk', date: '2026-12-10T10:00:00Z', seen: true }) as ListRow

it('the chips of two accounts of one name carry their addresses', () => {
  const accounts = [acc('a', 'ja@firma.sk'), acc('b', 'ja@druha.sk')]
  const byId = new Map(accounts.map((a) => [a.id, a]))
  const chips = ['a', 'b'].map((id) => list_item(row(id), ALL, new Date(), byId)?.chip?.text)
  expect(chips).toEqual(['Práca · ja@firma.sk', 'Práca · ja@druha.sk'])
})

it.each([
  ['INBOX', 'Práca · Doručené'],
  ['[Gmail]/Sent Mail', 'Práca · Odoslané'],
  ['Archive', 'Práca · Archív'],
  ['INBOX.Projekty.2024.Q1', 'Práca · 2024/Q1'],
  ['Zmazaný', 'Práca · Zmazaný'], // no longer listed: its own name
])('a starred row in %s names its folder as the pane does', (folder, text) => {
  const a = acc('a', 'ja@firma.sk')
  const listed = [
    { name: 'INBOX', display: 'INBOX', delimiter: '.', role: 'INBOX', unread: 0, total: 0 },
    { name: '[Gmail]/Sent Mail', display: '[Gmail]/Sent Mail', delimiter: '/', role: 'Sent', unread: 0, total: 0 },
    { name: 'Archive', display: 'Archive', delimiter: '.', role: 'Archive', unread: 0, total: 0 },
    { name: 'INBOX.Projekty', display: 'INBOX.Projekty', delimiter: '.', role: '', unread: 0, total: 0 },
    { name: 'INBOX.Projekty.2024.Q1', display: 'INBOX.Projekty.2024.Q1', delimiter: '.', role: '', unread: 0, total: 0 },
  ] as FolderInfo[]
  const item = list_item({ ...row('a'), folder }, STAR, new Date(), new Map([['a', a]]), undefined, folder_namer({ a: listed }))
  expect(item.chip?.text).toBe(text)
})

it.each([
  [{ seen: false, flagged: true, has_attachments: true, from_name: 'Mária Žltá', subject: 'Pozvánka' }, '2026-12-10T17:14:00', 'Neprečítaná, s hviezdičkou, s prílohou, od Mária Žltá, Pozvánka, dnes 17:14'],
  [{ from_name: '', subject: '' }, '2026-03-02T09:05:00', 'Od e@x.sk, bez predmetu, 2. 3.'],
  [{ flagged: true, thr: [{ seen: true }, { seen: true }, { seen: true }] }, '2025-03-02T09:05:00', 'S hviezdičkou, 3 správy vo vlákne, od e@x.sk, A, 2. 3. 2025'],
])('a row is read as one sentence: %o', (more, date, text) => {
  const item = list_item({ ...row('a'), ...more, date } as ListRow, ALL, new Date('2026-12-10T18:00:00'), new Map())
  expect(item.spoken).toBe(text)
})
