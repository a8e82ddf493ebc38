import { expect, it } from 'vitest'
import { address_of, display_name_of, format_address, is_valid_address, normalize_address, parse_address_list } from './address'

it.each([
  ['Novák, Ján <jan@firma.sk>', ['"Novák, Ján" <jan@firma.sk>']],
  ['a@b.sk; c@d.sk\ne@f.sk,', ['a@b.sk', 'c@d.sk', 'e@f.sk']],
  ['"Eva, HR" <eva@x.sk>, Peter <p@x.sk>', ['"Eva, HR" <eva@x.sk>', 'Peter <p@x.sk>']],
  ['<a,b@x.sk>, c@x.sk', ['<a,b@x.sk>', 'c@x.sk']],
  ['len meno', ['len meno']],
  ['Novák, Ján, <jan@firma.sk>', ['"Novák, Ján" <jan@firma.sk>']],
  ['>> a@x.sk, b@x.sk', ['>> a@x.sk', 'b@x.sk']],
])('parse %j', (text, want) => expect(parse_address_list(text)).toEqual(want))

it.each([
  ['Ján <MAILTO:jan@x.sk>', 'jan@x.sk', 'Ján'],
  ['  "Dr. \\"Eva\\"" <eva@x.sk>', 'eva@x.sk', 'Dr. "Eva"'],
  ['<p@x.sk>', 'p@x.sk', ''],
  ['p@x.sk', 'p@x.sk', ''],
])('parts of %j', (entry, addr, name) => {
  expect(address_of(entry)).toBe(addr)
  expect(display_name_of(entry)).toBe(name)
})

it.each([
  ['Ján Novák', 'jan@x.sk', 'Ján Novák <jan@x.sk>'],
  [' JAN@x.sk ', 'jan@x.sk', 'jan@x.sk'],
  ['', 'jan@x.sk', 'jan@x.sk'],
  ['Ing. Novák', 'jan@x.sk', '"Ing. Novák" <jan@x.sk>'],
  ['Eva "E" \\ K', 'e@x.sk', '"Eva \\"E\\" \\\\ K" <e@x.sk>'],
])('format %j %j', (name, addr, want) => expect(format_address(name, addr)).toBe(want))

it.each([
  ['jan@firma.sk', true],
  ['jan@firma', false],
  ['jan novak@firma.sk', false],
  ['jan@@firma.sk', false],
  ['a@b.c', true],
])('valid %s', (a, want) => expect(is_valid_address(a)).toBe(want))

it('normalise', () => {
  expect(normalize_address('  "Ján" <jan@x.sk> ')).toBe('Ján <jan@x.sk>')
  expect(normalize_address('mailto:jan@x.sk')).toBe('jan@x.sk')
})
