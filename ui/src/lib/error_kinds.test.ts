// The kinds the window decides on are the back end's: each is a row of the one catalogue
// (core/base/error_kinds.def), so a row renamed or removed there fails here, not in the field.
import { readFileSync } from 'node:fs'
import { expect, it } from 'vitest'
import { CallError, NO_ANSWER } from './bridge'
import { DECIDED, decide, decide_kind } from './error_kinds'

const DEF = readFileSync(new URL('../../../core/base/error_kinds.def', import.meta.url), 'utf8')
const CATALOGUE = new Set([...DEF.matchAll(/TARVION_ERROR_(?:KIND|TEXT)\(\s*\w+,\s*"([a-z0-9_]+)"/g)].map((m) => m[1]))

it('reads the catalogue', () => expect(CATALOGUE.has('prihlasenie_odmietnute')).toBe(true))

it.each(Object.entries(DECIDED).flatMap(([d, kinds]) => kinds.map((k) => [k, d] as const)))(
  '%s (%s) is a row of the catalogue',
  (kind) => {
    // The one kind the window gives itself: no answer came to read a kind from.
    if (kind === NO_ANSWER) return
    expect(CATALOGUE.has(kind)).toBe(true)
  },
)

it('no kind has two decisions', () => {
  const all = Object.values(DECIDED).flat()
  expect(new Set(all).size).toBe(all.length)
})

it.each([
  ['cas_vyprsal', 'retry'],
  ['prihlasenie_odmietnute', 'login'],
  ['disk_plny', 'disk'],
  ['imap_chyba', 'toast'],
  ['', 'toast'],
] as const)('%s → %s', (kind, decision) => {
  expect(decide_kind(kind)).toBe(decision)
  expect(decide(new CallError('text', kind))).toBe(decision)
})

it('decides on the kind, never on the text', () => {
  expect(decide(new CallError('server neodpovedal včas', 'imap_chyba'))).toBe('toast')
  expect(decide(new Error('cas_vyprsal'))).toBe('toast')
})
