import { describe, expect, it } from 'vitest'
import {
  can_edit, can_save_new, card_subline, contact_groups, edit_form, edit_payload, firm_suggestions, group_details,
  new_contact_message, new_contact_record, new_form, page_groups, person_line, source_label, source_pill, source_tabs,
  shown_name, split_name, table_total, write_text,
} from './contacts'
import type { ContactRow, Profile } from './types'

const row = (over: Partial<ContactRow>): ContactRow => ({
  id: 'mk1', source: 'kabrix', name: 'Eva Malá', email: 'eva@firma.example', phone: '', company: '', position: '', companies: [], ...over,
})
const firm = (id: string, name: string, over: Partial<ContactRow> = {}) => row({ id, name, email: '', position: 'firma', ...over })

describe('contact card', () => {
  const pills: [string, string][] = [['kabrix', 'Kabrix'], ['dav:d1', 'CardDAV'], ['google', 'google'], ['ukazka', 'ukazka']]
  it.each(pills)('source %s shows the pill %s', (s, want) => expect(source_pill(s)).toBe(want))

  it('a DAV contact is not editable even when editing is allowed', () => {
    expect(can_edit(row({ source: 'dav:d1' }), true)).toBe(false)
    expect(can_edit(row({}), true)).toBe(true)
    expect(can_edit(row({}), false)).toBe(false)
  })

  const sublines: [Partial<ContactRow>, string][] = [
    [{ id: 'mf3', position: 'firma · dodávateľ' }, 'dodávateľ'],
    [{ id: 'mf3', position: 'firma' }, ''],
    [{ position: 'grafička', companies: ['Alfa', 'Beta'], company: 'Alfa' }, 'grafička · Alfa, Beta'],
    [{ position: '', company: 'Gama' }, 'Gama'],
  ]
  it.each(sublines)('subline of %o', (over, want) => expect(card_subline(row(over))).toBe(want))

  // A card from an address book may have no name: a firm's card, a bare number.
  const headings: [Partial<ContactRow>, string][] = [
    [{}, 'Eva Malá'],
    [{ name: '', company: 'Pekáreň Kváskova', phone: '02 333' }, 'Pekáreň Kváskova'],
    [{ name: ' ', company: '' }, 'eva@firma.example'],
    [{ name: '', email: '', phone: '+421 2 111' }, '+421 2 111'],
  ]
  it.each(headings)('heading of %o', (over, want) => expect(shown_name(row(over))).toBe(want))

  const writes: [Partial<ContactRow>, string][] = [
    [{}, 'Eva Malá <eva@firma.example>'],
    [{ name: '' }, 'eva@firma.example'],
    [{ name: 'eva@firma.example' }, 'eva@firma.example'],
  ]
  it.each(writes)('write of %o', (over, want) => expect(write_text(row(over))).toBe(want))

  it('edits send the number and the fields of the kind', () => {
    const p = row({ id: 'mk12', name: 'Eva  de la Malá', companies: ['Beta', 'Alfa'], position: 'šéfka' })
    const f = edit_form(p)
    expect([f.meno, f.priezvisko, f.firma_nazov]).toEqual(['Eva', 'de la Malá', 'Beta'])
    expect(edit_payload(p, f)).toEqual({ id: 12, meno: 'Eva', priezvisko: 'de la Malá', email: 'eva@firma.example', telefon: '', pozicia: 'šéfka', firma_nazov: 'Beta' })
    const fr = firm('mf7', 'Alfa s.r.o.', { phone: '+421 2' })
    expect(edit_payload(fr, edit_form(fr))).toEqual({ id: 7, firma: true, nazov: 'Alfa s.r.o.', email: '', telefon: '+421 2' })
  })
})

describe('new contact', () => {
  const firms = [firm('mf1', 'Alfa'), firm('mf2', 'Alfabet'), firm('mf3', 'Beta')]

  it('splits the preset name without quotes and brackets', () => {
    expect(split_name(' "Ján  Novák ml." <')).toEqual({ meno: 'Ján', priezvisko: 'Novák ml.' })
    expect(new_form({ name: '', email: 'a@b.example' })).toMatchObject({ meno: '', priezvisko: '', email: 'a@b.example' })
  })

  it('offers firms containing the text, not the equal one, at most six', () => {
    expect(firm_suggestions(firms, 'alf').map((f) => f.name)).toEqual(['Alfa', 'Alfabet'])
    expect(firm_suggestions(firms, 'alfa').map((f) => f.name)).toEqual(['Alfabet'])
    expect(firm_suggestions(firms, '')).toEqual([])
    expect(firm_suggestions([firm('mf7', 'Šťastný s.r.o.')], 'stastny').map((f) => f.name)).toEqual(['Šťastný s.r.o.'])
    const many = Array.from({ length: 9 }, (_, i) => firm(`mf${i}`, `Firma ${i}`))
    expect(firm_suggestions(many, 'firma')).toHaveLength(6)
  })

  const messages: [boolean, string, string][] = [
    [false, ' alfa ', 'Uložené do Adresára Kabrixa (označené „z Tarvionu“).'],
    [false, 'Gama', 'Uložené do Adresára Kabrixa (označené „z Tarvionu“), firma založená.'],
    [false, '', 'Uložené do Adresára Kabrixa (označené „z Tarvionu“).'],
    [true, 'Gama', 'V Adresári už je: Eva. Nič sa nezdvojilo.'],
  ]
  it.each(messages)('existuje %s, firm "%s"', (existuje, typed, want) => {
    const f = { ...new_form({ name: 'Eva Malá' }), firma_nazov: typed }
    expect(new_contact_message(existuje, f, firms)).toBe(want)
  })

  it('sends the matching firm number or null', () => {
    const f = { ...new_form({ name: 'Eva Malá' }), firma_nazov: 'BETA' }
    expect(new_contact_record(f, firms).firma_id).toBe(3)
    expect(new_contact_record({ ...f, firma_nazov: 'Nová' }, firms).firma_id).toBeNull()
  })

  const saves: [string, string, string, boolean, boolean][] = [
    ['', '', 'a@b.example', false, true],
    ['Eva', 'Malá', '', false, true],
    ['Eva', '', '', false, false],
    ['', '', 'a@b.example', true, false],
  ]
  it.each(saves)('save with "%s" "%s" "%s" saving=%s', (meno, priezvisko, email, saving, want) =>
    expect(can_save_new({ ...new_form({}), meno, priezvisko, email }, saving)).toBe(want))
})

describe('contacts view', () => {
  const profile: Profile = { dav: [{ id: 'd1', name: 'Fastmail' }] }
  const list = [
    firm('mf1', 'Beta', { position: 'firma · partner', email: 'info@beta.example', phone: '02 123' }),
    firm('mf2', 'Prázdna'),
    row({ id: 'mk1', name: 'Eva', companies: ['Beta', 'Alfa'], position: 'grafička' }),
    row({ id: 'mk2', name: 'Ján', company: 'Alfa' }),
    row({ id: 'g1', source: 'google', name: 'Ivan' }),
    row({ id: 'v1', source: 'dav:d1', name: 'Zoja', company: 'Čaj' }),
  ]

  it('tabs count each source and appear only with Google or DAV contacts', () => {
    expect(source_tabs(list).map((t) => [t.label, t.count])).toEqual([['Všetky', 6], ['Kabrix', 4], ['Google', 1], ['CardDAV', 1]])
    expect(source_tabs(list.slice(0, 4))).toEqual([])
    expect(source_tabs(list.filter((c) => c.source !== 'google')).map((t) => t.id)).toEqual(['all', 'kabrix', 'dav'])
  })

  it('without a search the tabs count the whole table, not the rows loaded', () => {
    const table = { kabrix: 3000, 'dav:d1': 1900, 'dav:d2': 100, google: 18 }
    expect(source_tabs(list.slice(0, 4), table).map((t) => [t.id, t.count])).toEqual([
      ['all', 5018], ['kabrix', 3000], ['google', 18], ['dav', 2000],
    ])
    expect(source_tabs(list, { kabrix: 4 })).toEqual([])
    expect(table_total(table)).toBe(5018)
    expect(table_total(undefined)).toBe(0)
  })

  it('the groups are shown a page of rows at a time, the last group cut', () => {
    const many = Array.from({ length: 7 }, (_, i) => row({ id: `mk${i}`, name: `Mária ${i}`, company: i < 4 ? 'Alfa' : 'Beta' }))
    const groups = contact_groups(many, 'all', false)
    const names = (n: number) => page_groups(groups, n).map((g) => [g.name, g.people.length])
    expect(names(3)).toEqual([['Alfa', 3]])
    expect(names(5)).toEqual([['Alfa', 4], ['Beta', 1]])
    expect(names(100)).toEqual([['Alfa', 4], ['Beta', 3]])
    // A firm without people (while searching) takes a row of its own.
    const searched = contact_groups([firm('mf9', 'Prázdna'), ...many], 'all', true)
    expect(page_groups(searched, 4).map((g) => [g.name, g.people.length])).toEqual([['Alfa', 4]])
    expect(page_groups(searched, 9).map((g) => g.name)).toEqual(['Alfa', 'Beta', 'Prázdna'])
  })

  it('a contact in two companies is in both groups, naming the other with "aj:"', () => {
    const groups = contact_groups(list, 'all', false)
    expect(groups.map((g) => [g.name, g.people.map((p) => p.c.name)])).toEqual([
      ['Alfa', ['Eva', 'Ján']], ['Beta', ['Eva']], ['Čaj', ['Zoja']], ['Bez firmy', ['Ivan']],
    ])
    const eva = groups[0].people[0]
    expect(person_line(eva.c, eva.also, 'all', profile)).toBe('grafička · aj: Beta · Kabrix')
    expect(person_line(eva.c, eva.also, 'kabrix', profile)).toBe('grafička · aj: Beta')
    expect(group_details(groups[1])).toBe('partner · info@beta.example · 02 123')
  })

  it('firms without people show only while searching; a tab keeps its own source', () => {
    expect(contact_groups(list, 'all', true).map((g) => g.name)).toContain('Prázdna')
    expect(contact_groups(list, 'dav', false).map((g) => g.name)).toEqual(['Čaj'])
  })

  const labels: [string, string][] = [['kabrix', 'Kabrix'], ['google', 'Google'], ['dav:d1', 'Fastmail'], ['dav:x', 'CardDAV'], ['ukazka', 'CardDAV']]
  it.each(labels)('source label of %s', (s, want) => expect(source_label(s, profile)).toBe(want))
})
