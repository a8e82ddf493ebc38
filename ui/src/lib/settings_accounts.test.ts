import { describe, expect, it } from 'vitest'
import { accountCountText, groupMembers, securityLabel, servedAccounts, signatureSnippet, toggleTarget } from './settings_accounts'
import type { Account } from './types'

describe('signatures', () => {
  it('a target is the main one of one signature only, and choosing it again takes it back', () => {
    const a = { id: 'a', name: '', source: '', html: '', mobile_html: '', default_for: ['grp:g1', 'acc1'] }
    const b = { id: 'b', name: '', source: '', html: '', mobile_html: '', default_for: [] as string[] }
    toggleTarget([a, b], b, 'grp:g1')
    expect(a.default_for).toEqual(['acc1'])
    expect(b.default_for).toEqual(['grp:g1'])
    toggleTarget([a, b], b, 'grp:g1')
    expect(b.default_for).toEqual([])
  })
  it('preview text of a signature', () => {
    expect(signatureSnippet('<b>Ján</b><br>  pozícia ')).toBe('Ján pozícia')
    expect(signatureSnippet('<br>')).toBe('prázdny podpis')
  })
})

describe('accounts and signatures helpers', () => {
  const acc = (id: string, email: string) => ({ id, name: id.toUpperCase(), email }) as unknown as Account
  const accounts = [acc('a1', 'Jan@Firma.sk'), acc('a2', 'eva@firma.sk'), acc('a3', 'doma@posta.sk')]
  const map = { 'jan@firma.sk': 'g1', 'eva@firma.sk': 'g1' }
  it('a group holds the accounts whose lower-cased address points to it', () => {
    expect(groupMembers(accounts, map, 'g1').map((a) => a.id)).toEqual(['a1', 'a2'])
    expect(groupMembers(accounts, undefined, 'g1')).toEqual([])
  })
  it.each([[1, '1 účet'], [2, '2 účty'], [4, '4 účty'], [5, '5 účtov'], [0, '0 účtov']])('%i accounts', (n, t) => {
    expect(accountCountText(n)).toBe(t)
  })
  it('a group signature serves the group accounts without a signature of their own', () => {
    const sig = (id: string, default_for: string[]) => ({ id, name: id, source: '', html: '', mobile_html: '', default_for })
    const group = sig('g', ['grp:g1', 'a3'])
    const own = sig('o', ['a2'])
    expect(servedAccounts([group, own], group, accounts, map).map((a) => a.id)).toEqual(['a1', 'a3'])
    expect(servedAccounts([group, own], own, accounts, map).map((a) => a.id)).toEqual(['a2'])
    expect(servedAccounts([group], group, accounts, map).map((a) => a.id)).toEqual(['a1', 'a2', 'a3'])
  })
})

// A server reached without encryption is said to be so, never taken for one Tarvion refuses.
it.each([
  ['pq', '🛡 Post-kvantové'],
  ['klasicke', '🔒 Šifrované klasicky'],
  ['system', '🔒 Šifrované klasicky'],
  ['nesifrovane', '⚠ Nešifrované'],
  ['chyba', '⚠ Pozor'],
])('security label of %s', (uroven, label) => expect(securityLabel(uroven)).toBe(label))
