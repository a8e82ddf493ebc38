import { describe, expect, it } from 'vitest'
import {
  SWIPE_LEFT_DEFAULT,
  SWIPE_RIGHT_DEFAULT,
  parse_swipe_setting,
  swipe_setting_text,
  type SwipeSetting,
} from './swipe'

describe('parse_swipe_setting', () => {
  const cases: [string, SwipeSetting, SwipeSetting][] = [
    ['', SWIPE_LEFT_DEFAULT, SWIPE_LEFT_DEFAULT],
    ['ponuka:kos,nic,archiv,presunut,odlozit|nic', SWIPE_LEFT_DEFAULT,
      { rezim: 'ponuka', akcie: ['kos', 'archiv', 'presunut'], plne: 'nic' }],
    ['ponuka:nic|prva', SWIPE_LEFT_DEFAULT, SWIPE_LEFT_DEFAULT],
    ['ponuka:archiv,kos|nic|prva', SWIPE_LEFT_DEFAULT, { rezim: 'ponuka', akcie: ['archiv', 'kos'], plne: 'nic' }],
    ['ponuka:archiv|prva|nic', SWIPE_LEFT_DEFAULT, { rezim: 'ponuka', akcie: ['archiv'], plne: 'prva' }],
    ['ponuka:archiv', SWIPE_LEFT_DEFAULT, { rezim: 'ponuka', akcie: ['archiv'], plne: 'prva' }],
    ['ponuka:hviezdicka,zle|prva', SWIPE_LEFT_DEFAULT, { rezim: 'ponuka', akcie: ['hviezdicka'], plne: 'prva' }],
    ['archiv', SWIPE_RIGHT_DEFAULT, { rezim: 'akcia', akcie: ['archiv'], plne: 'prva' }],
    ['nic', SWIPE_RIGHT_DEFAULT, { rezim: 'akcia', akcie: ['nic'], plne: 'prva' }],
    ['smazat', SWIPE_RIGHT_DEFAULT, SWIPE_RIGHT_DEFAULT],
    ['Kos', SWIPE_RIGHT_DEFAULT, SWIPE_RIGHT_DEFAULT],
  ]
  it.each(cases)('%j', (text, def, want) => expect(parse_swipe_setting(text, def)).toEqual(want))

  it('gives a copy of the default, never the default itself', () => {
    const got = parse_swipe_setting('', SWIPE_LEFT_DEFAULT)
    got.akcie.push('archiv')
    expect(SWIPE_LEFT_DEFAULT.akcie).toEqual(['kos', 'hviezdicka'])
  })
})

describe('swipe_setting_text', () => {
  const cases: [SwipeSetting, string][] = [
    [SWIPE_LEFT_DEFAULT, 'ponuka:kos,hviezdicka|prva'],
    [SWIPE_RIGHT_DEFAULT, 'prepnut_citanie'],
    [{ rezim: 'ponuka', akcie: ['nic'], plne: 'prva' }, 'nic'],
    [{ rezim: 'ponuka', akcie: ['kos', 'nic', 'archiv', 'presunut', 'odlozit'], plne: 'nic' }, 'ponuka:kos,archiv,presunut|nic'],
    [{ rezim: 'akcia', akcie: [], plne: 'prva' }, 'nic'],
  ]
  it.each(cases)('%j', (s, want) => expect(swipe_setting_text(s)).toBe(want))

  it('round-trips through the parser', () => {
    for (const s of [SWIPE_LEFT_DEFAULT, SWIPE_RIGHT_DEFAULT, { rezim: 'ponuka', akcie: ['archiv'], plne: 'nic' } as SwipeSetting])
      expect(parse_swipe_setting(swipe_setting_text(s), SWIPE_RIGHT_DEFAULT)).toEqual(s)
  })
})
