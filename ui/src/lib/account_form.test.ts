import { expect, it } from 'vitest'
import { can_save, can_test, for_save, for_test, initial_form, is_microsoft_consumer, with_address, with_guess } from './account_form'
import type { Account } from './types'

const guess = (host: string) => ({ imap_host: 'imap.' + host, imap_port: 993, imap_security: 'tls' as const, smtp_host: 'smtp.' + host, smtp_port: 587, smtp_security: 'starttls' as const })

it('the user name follows the address once; servers follow every guess', () => {
  let f = initial_form()
  f = with_address(f, 'jan')
  expect(f.username).toBe('')
  f = with_address(f, 'jan@a.sk')
  expect(f.username).toBe('jan@a.sk')
  f = with_guess(f, guess('a.sk'))
  f = { ...f, username: 'jan' }
  f = with_guess(with_address(f, 'jan@b.sk'), guess('b.sk'))
  expect(f).toMatchObject({ username: 'jan', imap_host: 'imap.b.sk', smtp_port: 587, smtp_security: 'starttls' })
})

it('the user name follows every typed letter until the user writes one of their own', () => {
  const typed = (text: string, f = initial_form()) => [...text].reduce((g, _c, i) => with_address(g, text.slice(0, i + 1)), f)
  expect(typed('jan@firma.sk').username).toBe('jan@firma.sk')
  const own = { ...typed('jan@firma.sk'), username: 'jnovak' }
  expect(with_address(own, 'jan@firma.sko').username).toBe('jnovak')
  const back = [...'jan@'].reduceRight((g, _c, i) => with_address(g, 'jan@'.slice(0, i)), typed('jan@'))
  expect(back.username).toBe('')
})

it('editing starts with an empty password and may save it so', () => {
  const acc = { id: 'x', name: 'P', email: 'p@a.sk', imap_host: 'i', imap_port: 993, imap_security: 'tls', smtp_host: 's', smtp_port: 465, smtp_security: 'tls', username: '', color: '#1F3A6B', created_at: '' } as Account
  const f = initial_form(acc)
  expect(f.password).toBe('')
  expect(f.auth).toBe('heslo')
  expect(can_save(f, false, true)).toBe(true)
  expect(can_test(f, false)).toBe(false)
  expect(for_save(f)).toMatchObject({ username: 'p@a.sk', name: 'P', password: '' })
  // An account stored before it named its receiving server keeps the default (empty).
  expect(f.authserv_id).toBe('')
  expect(for_save(initial_form({ ...acc, authserv_id: 'mx.firma.sk' })).authserv_id).toBe('mx.firma.sk')
})

it('google sign-in needs no password; new accounts without one cannot be saved', () => {
  const f = { ...initial_form(), email: 'a@gmail.com', auth: 'google' }
  expect(can_test(f, false) && can_save(f, false, false)).toBe(true)
  const n = { ...initial_form(), email: 'a@b.sk' }
  expect(can_save(n, false, false)).toBe(false)
  expect(can_save({ ...n, password: 'x' }, true, false)).toBe(false)
  expect(for_test(n).username).toBe('a@b.sk')
  expect(for_save(n).name).toBe('a@b.sk')
  expect(initial_form().auth).toBeUndefined()
})

it.each([
  ['jan@outlook.com', true],
  ['Jan@Hotmail.co.uk', true],
  ['jan@live.sk', true],
  ['jan@msn.com', true],
  ['jan@outlookfirma.sk', false],
  ['jan@firma.outlook.com', false],
])('%s is a Microsoft consumer address: %s', (a, want) => expect(is_microsoft_consumer(a)).toBe(want))
