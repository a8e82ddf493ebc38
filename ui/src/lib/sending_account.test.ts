import { expect, it } from 'vitest'
import { sending_account } from './sending_account'

const accounts = [
  { id: 'a1', email: 'ja@firma.sk' },
  { id: 'a2', email: 'Jan@Domov.sk' },
  { id: 'a3', email: 'tretí@x.sk' },
]

it.each([
  ['the picked one first', { picked: 'a3', newMessage: true, defaultEmail: 'jan@domov.sk', openAccount: 'a1' }, 'a3'],
  ['a new message: the default by e-mail, any case', { newMessage: true, defaultEmail: ' JAN@domov.sk ', openAccount: 'a1', viewAccount: 'a3' }, 'a2'],
  ['a reply ignores the default: the open message', { newMessage: false, defaultEmail: 'jan@domov.sk', openAccount: 'a1' }, 'a1'],
  ['an unknown default falls to the open message', { newMessage: true, defaultEmail: 'nikto@x.sk', openAccount: 'a3', viewAccount: 'a2' }, 'a3'],
  ['then the view', { newMessage: true, viewAccount: 'a2' }, 'a2'],
  ['an unknown picked or view account is skipped', { picked: 'zz', newMessage: true, viewAccount: 'zz' }, 'a1'],
  ['then the first', { newMessage: false }, 'a1'],
])('%s', (_name, facts, want) => expect(sending_account({ accounts, ...facts })).toBe(want))

it('no accounts: empty', () => expect(sending_account({ accounts: [], newMessage: true })).toBe(''))
