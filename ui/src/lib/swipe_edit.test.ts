import { describe, expect, it } from 'vitest'
import { parse_swipe_setting, swipe_setting_text, SWIPE_LEFT_DEFAULT, SWIPE_RIGHT_DEFAULT, type SwipeActionId } from './swipe'
import { chooseOne, setFullSwipe, setMenuRow, toMenu, toOneAction } from './swipe_edit'

const read = (t: string) => parse_swipe_setting(t, SWIPE_LEFT_DEFAULT)

describe('switching the mode', () => {
  it.each([
    ['ponuka:archiv,kos|nic', 'archiv'],
    ['nic', 'nic'],
    ['odlozit', 'odlozit'],
  ])('one action from %s keeps the first action', (stored, want) => {
    expect(swipe_setting_text(toOneAction(read(stored)))).toBe(want)
  })
  it('one action from an empty list is the bin', () => {
    expect(toOneAction({ rezim: 'ponuka', akcie: [], plne: 'prva' }).akcie).toEqual(['kos'])
  })
  it.each([
    ['archiv', 'ponuka:archiv,hviezdicka|prva'],
    ['hviezdicka', 'ponuka:hviezdicka|prva'],
    ['nic', 'ponuka:kos,hviezdicka|prva'],
    ['ponuka:presunut,odlozit,kos|nic', 'ponuka:presunut,odlozit,kos|nic'],
  ])('a menu from %s', (stored, want) => {
    expect(swipe_setting_text(toMenu(read(stored)))).toBe(want)
  })
  it('the right side default becomes a menu of its action and the star', () => {
    expect(swipe_setting_text(toMenu(SWIPE_RIGHT_DEFAULT))).toBe('ponuka:prepnut_citanie,hviezdicka|prva')
  })
})

describe('menu rows', () => {
  const menu = read('ponuka:kos,hviezdicka|prva')
  it.each([
    [0, 'archiv', 'ponuka:archiv,hviezdicka|prva'],
    [2, 'odlozit', 'ponuka:kos,hviezdicka,odlozit|prva'],
    // A repeated action keeps only its first position.
    [0, 'hviezdicka', 'ponuka:hviezdicka|prva'],
    [1, 'kos', 'ponuka:kos|prva'],
  ] as [number, SwipeActionId, string][])('row %i = %s', (k, id, want) => {
    expect(swipe_setting_text(setMenuRow(menu, k, id))).toBe(want)
  })
  it('"— bez tretieho —" removes the third row', () => {
    const three = read('ponuka:kos,hviezdicka,archiv|nic')
    expect(swipe_setting_text(setMenuRow(three, 2, null))).toBe('ponuka:kos,hviezdicka|nic')
  })
  it('the long swipe runs the first action or nothing', () => {
    expect(swipe_setting_text(setFullSwipe(menu, false))).toBe('ponuka:kos,hviezdicka|nic')
    expect(swipe_setting_text(setFullSwipe(setFullSwipe(menu, false), true))).toBe('ponuka:kos,hviezdicka|prva')
  })
  it('one action is stored as its bare id', () => {
    expect(swipe_setting_text(chooseOne(read('archiv'), 'presunut'))).toBe('presunut')
  })
})
