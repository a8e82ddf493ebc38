import { expect, it } from 'vitest'
import { ALL } from '../../lib/mail_list'
import type { Account, ListRow } from '../../lib/types'
import { list_item } from './list_item'

const acc = (id: string, email: string) => ({ id, name: 'Práca', email, color: '#123456' }) as Account
const row = (account_id: string) => ({ account_id, folder: 'INBOX', uid: 1, subject: 'A', from_name: '', from_email: 'e@x.sk', date: '2026-12-10T10:00:00Z', seen: true }) as ListRow

it('the chips of two accounts of one name carry their addresses', () => {
  const accounts = [acc('a', 'ja@firma.sk'), acc('b', 'ja@druha.sk')]
  const byId = new Map(accounts.map((a) => [a.id, a]))
  const chips = ['a', 'b'].map((id) => list_item(row(id), ALL, new Date(), byId)?.chip?.text)
  expect(chips).toEqual(['Práca · ja@firma.sk', 'Práca · ja@druha.sk'])
})
