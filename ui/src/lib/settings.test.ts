import { describe, expect, it } from 'vitest'
import {
  addSpamRule, appliedText, canApplyRules, changedSections, checkSpamValue, chooseAction, compareVersions, isDirty, isLocalAddress,
  editedMembers, rebase, moveFolderAction, normalizeSpam, pullText, recommendedModel, revertTo, savedAddress, searchSections, savedWith, pick,
  SLOVO_KRATKE, ADRESA_ZLA, securityLabel, type SpamPravidlo, type Rule, accountCountText, appleAdvice, groupMembers, servedAccounts, updateHint,
} from './settings'
import type { Account, Profile } from './types'

describe('section search', () => {
  it.each([
    ['pismo', ['appearance'], ['písmo']],
    ['SPAM', ['rules'], ['spam', 'skóre spamu']],
    ['heslo aplik', ['dav'], ['heslo aplikácie']],
    ['verzie tarvionu', ['update'], []],
    ['zzz', [], []],
  ])('%s', (q, ids, first) => {
    const hits = searchSections(q)
    expect(hits.map((h) => h.section.id)).toEqual(ids)
    if (ids.length) expect(hits[0].matched).toEqual(first)
  })
  it('lists every section for an empty query', () => {
    expect(searchSections('  ').length).toBe(10)
  })
  it('shows at most three matched keywords', () => {
    expect(searchSections('a')[0].matched.length).toBeLessThanOrEqual(3)
  })
})

describe('dirty tracking', () => {
  const saved: Profile = { groups: [{ id: 'g', name: 'Práca', color: '#111' }], signatures: [{ id: 's1', html: 'x' }], updated_at: 't0' }
  const baseline = JSON.stringify(saved)
  it('marks the section whose members changed, and revert clears it', () => {
    const work = JSON.parse(baseline) as Profile
    expect(isDirty(work, baseline)).toBe(false)
    ;(work.groups as { color: string }[])[0].color = '#f00'
    expect(changedSections(work, baseline)).toEqual(['accounts'])
    work.rules = [{ id: 'r1' }]
    expect(changedSections(work, baseline)).toEqual(['accounts', 'rules'])
    revertTo(work, baseline)
    expect(isDirty(work, baseline)).toBe(false)
    expect('rules' in work).toBe(false)
  })
  it('key order and empty members created by a section are not edits', () => {
    const work = JSON.parse(baseline) as Profile
    work.sync = {}
    work.account_groups = {}
    const reordered = { updated_at: 't0', signatures: work.signatures, groups: work.groups, sync: {} }
    expect(isDirty(work, baseline)).toBe(false)
    expect(isDirty(reordered, baseline)).toBe(false)
    expect(changedSections(work, baseline)).toEqual([])
  })
  it('a section answer is taken in under the other unsaved edits', () => {
    const work = JSON.parse(baseline) as Profile
    ;(work.signatures as { html: string }[])[0].html = 'upravené'
    const answered: Profile = { ...saved, dav: [{ id: 'd1' }], updated_at: 't1' }
    const next = rebase(work, baseline, answered, ['dav'])
    expect(work.dav).toEqual([{ id: 'd1' }])
    expect((work.signatures as { html: string }[])[0].html).toBe('upravené')
    expect(changedSections(work, next)).toEqual(['signatures'])
    expect(JSON.parse(next).dav).toEqual([{ id: 'd1' }])
    expect(JSON.parse(next).signatures[0].html).toBe('x')
  })
  it('a document stored meanwhile comes in whole; the edits stay on top and are all a save names', () => {
    const work = JSON.parse(baseline) as Profile
    work.appearance = { font_size: 17 }
    ;(work.groups as { name: string }[])[0].name = 'Moja'
    expect(editedMembers(work, baseline).sort()).toEqual(['appearance', 'groups'])
    // A pull added a signature; an import changed the groups and their accounts.
    const stored: Profile = {
      ...saved,
      signatures: [...(saved.signatures as object[]), { id: 's2', html: 'zo synchronizácie' }],
      groups: [{ id: 'g9', name: 'Import', color: '#000' }],
      account_groups: { 'a@b.sk': 'g9' },
      updated_at: 't2',
    }
    const next = rebase(work, baseline, stored)
    expect(work.signatures).toEqual(stored.signatures)
    expect(work.account_groups).toEqual({ 'a@b.sk': 'g9' })
    expect(work.appearance).toEqual({ font_size: 17 })
    expect((work.groups as { name: string }[])[0].name).toBe('Moja')  // the user's own edit wins where both changed
    expect(work.updated_at).toBe('t2')
    expect(editedMembers(work, next).sort()).toEqual(['appearance', 'groups'])
    expect(changedSections(work, next)).toEqual(['appearance', 'accounts'])
    // Nothing edited: the stored document as it is.
    const clean = JSON.parse(baseline) as Profile
    rebase(clean, baseline, stored)
    expect(clean).toEqual(stored)
  })
  it('a section saves the baseline with only its own members from the working copy', () => {
    const work = JSON.parse(baseline) as Profile
    ;(work.signatures as { html: string }[])[0].html = 'upravené'
    work.ai = { enabled: false }
    const out = savedWith(baseline, pick(work, ['ai', 'rules']))
    expect('rules' in out).toBe(false)
    expect(out.ai).toEqual({ enabled: false })
    expect((out.signatures as { html: string }[])[0].html).toBe('x')
  })
})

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

describe('AI', () => {
  it.each([[32, 'gemma3:12b'], [31, 'gemma3:4b'], [12, 'gemma3:4b'], [11, 'gemma3:1b']])('%i GB → %s', (gb, m) => {
    expect(recommendedModel(gb)).toBe(m)
  })
  it.each([
    ['0.6', '0.6.1', -1],
    ['0.6.1', '0.6.1', 0],
    ['0.10.0', '0.9.9', 1],
    ['x.6', '0.6', 0],
  ])('%s vs %s', (a, b, want) => {
    expect(compareVersions(a, b)).toBe(want)
  })
  it.each([
    ['http://LOCALHOST:11434', true],
    ['https://127.0.0.1', true],
    ['http://[::1]:11434', true],
    ['http://192.168.1.5:11434', false],
  ])('%s local %s', (u, want) => {
    expect(isLocalAddress(u)).toBe(want)
  })
  it('an empty address saves the default one', () => {
    expect(savedAddress('  ')).toBe('http://127.0.0.1:11434')
  })
  it('progress texts', () => {
    expect(pullText(null)).toBe('Pripájam sa k Ollame…')
    expect(pullText({ status: 'pulling abc', hotovo_mb: 10.4, spolu_mb: 99.6 })).toBe('Sťahujem 10 / 100 MB')
    expect(pullText({ status: 'success', hotovo_mb: 0, spolu_mb: 0 })).toBe('Hotovo')
  })
})

describe('signatures', () => {
  it('a target is the main one of one signature only, and choosing it again takes it back', async () => {
    const { toggleTarget } = await import('./settings')
    const a = { id: 'a', name: '', source: '', html: '', mobile_html: '', default_for: ['grp:g1', 'acc1'] }
    const b = { id: 'b', name: '', source: '', html: '', mobile_html: '', default_for: [] as string[] }
    toggleTarget([a, b], b, 'grp:g1')
    expect(a.default_for).toEqual(['acc1'])
    expect(b.default_for).toEqual(['grp:g1'])
    toggleTarget([a, b], b, 'grp:g1')
    expect(b.default_for).toEqual([])
  })
  it('preview text of a signature', async () => {
    const { signatureSnippet } = await import('./settings')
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
  it.each([
    [null, null],
    [{ stav: 'ina_platforma' }, null],
    [{ stav: 'ok' }, null],
  ])('no advice for %j', (info, want) => {
    expect(appleAdvice(info)).toBe(want)
  })
  it('advice where the system AI is there but not ready, with the language when unsupported', () => {
    expect(appleAdvice({ stav: 'nezapnuta', jazyk: 'sk', jazyk_podporovany: true })).toMatch(/^Zapni Apple Intelligence/)
    expect(appleAdvice({ stav: 'nezapnuta', jazyk: 'sk', jazyk_podporovany: false, podporovane: ['en', 'de'] })).toMatch(/Jazyk zariadenia \(sk\) .*podporované: en, de\.$/)
  })
})

describe('runtime update advice', () => {
  // Every install source the back end answers has advice of its own; Linux is not told about Windows.
  it.each([
    ['', /nie je nainštalovaná/],
    ['app', /Aplikácia Ollama/],
    ['brew', /brew upgrade ollama/],
    ['windows', /Windows/],
    ['linux', /Linux/],
  ])('%s', (kind, advice) => {
    expect(updateHint(kind)).toMatch(advice)
    if (kind !== 'windows') expect(updateHint(kind)).not.toMatch(/Windows/)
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
