// @vitest-environment jsdom
import { beforeEach, expect, it } from 'vitest'
import { allow_sender, forbid_sender, images_allowed_for, images_allowed_on, load_remote_prefs, parse_senders, set_images_always } from './remote_prefs'

beforeEach(() => {
  localStorage.clear()
  load_remote_prefs()
})

it('senders are kept lower-cased, sorted and unique, and written through', () => {
  allow_sender('  Zuzana@Firma.SK ')
  allow_sender('adam@firma.sk')
  allow_sender('zuzana@firma.sk')
  allow_sender('  ')
  expect(localStorage.getItem('tarvion.obrazky.odosielatelia')).toBe('["adam@firma.sk","zuzana@firma.sk"]')
  expect(images_allowed_for('ZUZANA@firma.sk')).toBe(true)
  forbid_sender('zuzana@firma.sk')
  expect(images_allowed_for('zuzana@firma.sk')).toBe(false)
  set_images_always(true)
  expect(localStorage.getItem('tarvion.obrazky.vzdy')).toBe('1')
  expect(images_allowed_for('kto@koli.sk')).toBe(true)
})

it.each([
  [null, []],
  ['{"a":1}', []],
  ['nie json', []],
  ['["b@x.sk", 3, "a@x.sk", "a@x.sk"]', ['a@x.sk', 'b@x.sk']],
])('stored %s reads as %j', (text, want) => expect(parse_senders(text)).toEqual(want))

// The list names whom the user trusts; a message only its From line ties to them earns nothing.
it.each([
  [{ overena_domena: true }, true],
  [{ overena_domena: false, dmarc: 'fail' }, false],
  [undefined, false],
])('a listed sender on mail verified as %j loads: %s', (overenie, want) => {
  allow_sender('boss@firma.sk')
  expect(images_allowed_on('Boss@firma.sk', { overenie })).toBe(want)
  expect(images_allowed_on('iny@firma.sk', { overenie })).toBe(false)
  set_images_always(true)
  expect(images_allowed_on('iny@firma.sk', { overenie })).toBe(true)
})
