// The kinds the window decides on are the back end's few (core/base/error_kind.hpp), so a kind
// renamed or added there fails here, not in the field.
import { readFileSync } from 'node:fs'
import { expect, it } from 'vitest'
import { CallError, NO_ANSWER, read_reply } from './bridge'
import { DECIDED, decide, decide_kind, gone_text, offers_retry } from './error_kinds'

const HPP = readFileSync(new URL('../../../core/base/error_kind.hpp', import.meta.url), 'utf8')
const NAMES = /kErrorKindNames\[\] = \{([^}]*)\}/.exec(HPP)?.[1] ?? ''
const BACK_END = [...NAMES.matchAll(/"([a-z_]+)"/g)].map((m) => m[1])

it('decides on every kind the back end answers, and on no other', () => {
  expect(BACK_END.length).toBeGreaterThan(3)
  expect(Object.keys(DECIDED).sort()).toEqual([...BACK_END].sort())
})

it.each([
  ['nedostupne', 'retry'],
  ['prihlasenie', 'login'],
  ['bez_miesta', 'disk'],
  ['poskodene', 'damaged'],
  ['obsadene', 'toast'],
  ['nepodporovane', 'toast'],
  ['nenajdene', 'gone'],
  ['politika', 'final'],
  ['chyba_programu', 'fault'],
  ['ine', 'toast'],
  ['', 'toast'],
  ['toString', 'toast'],
] as const)('%s → %s', (kind, decision) => {
  expect(decide_kind(kind)).toBe(decision)
  expect(decide(new CallError('text', kind, 'x'))).toBe(decision)
})

it('decides on the kind, never on the text or the sentence it is', () => {
  expect(decide(new CallError('server neodpovedal včas', 'ine', 'cas_vyprsal'))).toBe('toast')
  expect(decide(new Error('nedostupne'))).toBe('toast')
})

it('a back end that gave nothing to read may answer in a while', () => {
  let thrown: unknown
  try {
    read_reply('nie je JSON')
  } catch (e) {
    thrown = e
  }
  expect(decide(thrown)).toBe('retry')
  expect((thrown as CallError).text_id).toBe(NO_ANSWER)
})

// The same call would meet the same answer: a rule's refusal, the program's own fault and what
// the server no longer has are never offered again; what may pass and what nothing is known of are.
it.each([
  ['nedostupne', true],
  ['ine', true],
  ['', true],
  ['politika', false],
  ['chyba_programu', false],
  ['nenajdene', false],
  ['prihlasenie', false],
] as const)('%s: offered again %s', (kind, again) => {
  expect(offers_retry(decide_kind(kind))).toBe(again)
})

it('what is gone is said as the sentence of what happened, and that the list is read again', () => {
  const e = new CallError('IMAP: správa už na serveri nie je — iný program ju asi presunul alebo zmazal; obnov priečinok', 'nenajdene', 'sprava_na_serveri_neexistuje')
  expect(gone_text(e)).toBe('IMAP: správa už na serveri nie je. Zoznam sa načítava znova zo servera.')
})
