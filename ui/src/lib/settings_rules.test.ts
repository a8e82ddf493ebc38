import { describe, expect, it } from 'vitest'
import {
  addSpamRule, ADRESA_ZLA, appliedText, canApplyRules, checkSpamValue, chooseAction, moveFolderAction, normalizeSpam, SLOVO_KRATKE, type Rule, type SpamPravidlo,
} from './settings_rules'

describe('spam value check', () => {
  it.each([
    ['blok', 'Firma.SK', { ok: true, value: '@firma.sk' }],
    ['blok', '@firma.sk', { ok: true, value: '@firma.sk' }],
    ['blok', '@localhost', { ok: false, error: ADRESA_ZLA }],
    ['blok', 'jan novak@firma.sk', { ok: false, error: ADRESA_ZLA }],
    ['povol', ' Jan@Firma.sk ', { ok: true, value: 'jan@firma.sk' }],
    ['blok', 'a<b@firma.sk', { ok: false, error: ADRESA_ZLA }],
    ['blok', 'x@y', { ok: false, error: ADRESA_ZLA }],
    ['slovo', 'ab', { ok: true, value: 'ab' }],
    ['slovo', 'a', { ok: false, error: SLOVO_KRATKE }],
    ['slovo', 'x'.repeat(201), { ok: false, error: SLOVO_KRATKE }],
    ['blok', '', { ok: false, error: ADRESA_ZLA }],
  ] as const)('%s %s', (druh, raw, want) => {
    expect(checkSpamValue(druh, raw)).toEqual(want)
  })

  const r = (druh: SpamPravidlo['druh'], hodnota: string, ucet = ''): SpamPravidlo => ({ id: druh + hodnota + ucet, druh, hodnota, ucet, vytvorene: '' })
  it.each([
    ['povol replaces blok for the same account', [r('blok', '@x.sk')], r('povol', '@x.sk'), ['povol@x.sk']],
    ['another account adds a rule', [r('blok', '@x.sk')], r('blok', '@x.sk', 'a@b.sk'), ['blok@x.sk', 'blok@x.ska@b.sk']],
    ['a word never replaces an address', [r('blok', 'ab')], r('slovo', 'ab'), ['blokab', 'slovoab']],
  ])('%s', (_n, rules, add, ids) => {
    expect(addSpamRule(rules, add).map((x) => x.id)).toEqual(ids)
  })
  it('fills the defaults of the spam settings', () => {
    expect(normalizeSpam({})).toEqual({ pravidla: [], skore: true, prah: 5 })
    expect(normalizeSpam({ spam: { pravidla: [], skore: false, prah: 0 } })).toEqual({ pravidla: [], skore: false, prah: 5 })
  })
})

describe('mail rules', () => {
  it('keeps a folder when move is chosen again and keeps "move:" until a name is typed', () => {
    expect(chooseAction('move:Faktúry', 'move:')).toBe('move:Faktúry')
    expect(chooseAction('archive', 'move:')).toBe('move:')
    expect(moveFolderAction('  Faktúry ')).toBe('move:Faktúry')
  })
  it('apply needs an enabled rule with text', () => {
    const rule = (enabled: boolean, contains: string): Rule => ({ id: 'r', name: '', enabled, field: 'from', contains, action: 'archive' })
    expect(canApplyRules([rule(true, '  '), rule(false, 'x')])).toBe(false)
    expect(canApplyRules([rule(true, 'x')])).toBe(true)
  })
  it.each([[0, 'Žiadna neprečítaná správa v doručených sa nezhodla.'], [1, 'Uplatnené na 1 správu.'], [4, 'Uplatnené na 4 správy.'], [5, 'Uplatnené na 5 správ.']])('%i applied', (n, t) => {
    expect(appliedText(n)).toBe(t)
  })
})
