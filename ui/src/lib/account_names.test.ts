import { expect, it } from 'vitest'
import { account_names } from './account_names'
import type { Account } from './types'

const acc = (id: string, name: string, email: string) => ({ id, name, email }) as Account

// Two accounts of one name are told apart by their addresses, not by a dot's colour alone.
it.each([
  ['distinct names stay short', [acc('a', 'Práca', 'ja@firma.sk'), acc('b', 'Domov', 'ja@posta.sk')], ['Práca', 'Domov']],
  [
    'a shared name gets the address beside it, in any case',
    [acc('a', 'Práca', 'ja@firma.sk'), acc('b', 'práca ', 'ja@druha.sk'), acc('c', 'Domov', 'd@posta.sk')],
    ['Práca · ja@firma.sk', 'práca  · ja@druha.sk', 'Domov'],
  ],
  ['no name: the address alone', [acc('a', '', 'ja@firma.sk'), acc('b', 'ja@firma.sk', 'ja@firma.sk')], ['ja@firma.sk', 'ja@firma.sk']],
])('%s', (_what, accounts, want) => {
  const names = account_names(accounts)
  expect(accounts.map((a) => names.get(a.id))).toEqual(want)
})
