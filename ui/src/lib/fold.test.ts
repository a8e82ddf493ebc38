import { describe, expect, it } from 'vitest'
import { bezdia } from './fold'

describe('bezdia', () => {
  it('folds case and the accents the back end folds', () => {
    const cases: [string, string][] = [
      ['Žiadosť o ponuku', 'ziadost o ponuku'],
      ['Šimková', 'simkova'],
      ['ĽUBOMÍR Šťastný', 'lubomir stastny'],
      ['Łódź, Dvořák, Müller, Straße', 'lodz, dvorak, muller, strasse'],
      ['Ŕ Ô Ä Ů Ě Ñ Ç Ø', 'r o a u e n c o'],
      ['日本 €', '日本 €'],
      ['', ''],
    ]
    for (const [text, want] of cases) expect(bezdia(text)).toBe(want)
  })
})
