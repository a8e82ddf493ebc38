// @vitest-environment jsdom
import { beforeEach, expect, it } from 'vitest'
import { allow_sender, forbid_sender, images_allowed_for, load_remote_prefs, parse_senders, set_images_always } from './remote_prefs'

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
