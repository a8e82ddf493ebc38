import { expect, it } from 'vitest'
import { receipt_targets } from './receipt_addresses'

// The header is an address list: each address is compared with the parsed sender, and the
// receipt goes only to addresses, never to the header's raw text.
it.each([
  ['eva@firma.sk', ['eva@firma.sk'], false],
  ['Eva <EVA@Firma.sk>', ['eva@firma.sk'], false],
  ['eva@firma.sk, zly@cudzi.example', ['eva@firma.sk', 'zly@cudzi.example'], true],
  ['"eva@firma.sk" <zly@cudzi.example>', ['zly@cudzi.example'], true],
  ['<eva@firma.sk.zly.example>', ['eva@firma.sk.zly.example'], true],
  ['Eva <eva@firma.sk>; eva@firma.sk', ['eva@firma.sk'], false],
  ['nie je adresa', [], true],
  ['', [], true],
])('%s → %j, another: %s', (header, addresses, other) => {
  expect(receipt_targets(header, 'eva@firma.sk')).toEqual({ addresses, other })
})
