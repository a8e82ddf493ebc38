import { describe, expect, it } from 'vitest'
import { key_action, read_toggle, shortcut, spam_move, star_toggle, type KeyContext } from './keys'

const press = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) => ({
  key, ctrlKey: false, metaKey: false, altKey: false, ...mods,
})
const free: KeyContext = { typing: false, dialog: false, menu: false }

describe('key table', () => {
  it.each([
    ['j', 'next'], ['ArrowDown', 'next'], ['k', 'prev'], ['ArrowUp', 'prev'], ['x', 'toggle_pick'], ['e', 'archive'],
    ['#', 'trash'], ['Delete', 'trash'], ['Backspace', 'trash'], ['u', 'toggle_read'], ['s', 'toggle_star'],
    ['r', 'reply'], ['a', 'reply_all'], ['f', 'forward'], ['z', 'summary'], ['!', 'spam'], ['h', 'snooze'],
    ['c', 'compose'], ['Escape', 'escape'], ['/', 'search'], ['?', 'help'], ['q', null],
  ])('%s → %s', (key, action) => expect(key_action(press(key), free)).toBe(action))

  it('Ctrl and Command with R and A; letters only without modifiers', () => {
    expect(key_action(press('r', { ctrlKey: true }), free)).toBe('refresh')
    expect(key_action(press('R', { metaKey: true }), free)).toBe('refresh')
    expect(key_action(press('a', { metaKey: true }), free)).toBe('select_all')
    expect(key_action(press('z', { ctrlKey: true }), free)).toBe('undo')
    expect(key_action(press('Z', { metaKey: true }), free)).toBe('undo')
    expect(key_action(press('e', { ctrlKey: true }), free)).toBeNull()
    expect(key_action(press('u', { altKey: true }), free)).toBeNull()
  })

  it('is inert while typing or with a dialog open; a menu lets only Escape and h through', () => {
    for (const key of ['j', 'e', 'Escape', 'h', '!']) {
      expect(key_action(press(key), { ...free, typing: true })).toBeNull()
      expect(key_action(press(key), { ...free, dialog: true })).toBeNull()
    }
    expect(key_action(press('r', { ctrlKey: true }), { ...free, dialog: true })).toBeNull()
    const menu = { ...free, menu: true }
    expect(['j', 'e', 'u', 's', '!', 'Escape', 'h'].map((k) => key_action(press(k), menu))).toEqual([null, null, null, null, null, 'escape', 'snooze'])
  })
})

describe('toggles with the selection', () => {
  it.each([
    [0, null, null, null],
    [0, { seen: true, flagged: true }, 'unseen', 'unflag'],
    [0, { seen: false, flagged: false }, 'seen', 'flag'],
    [2, { seen: false, flagged: true }, 'unseen', 'flag'],
    [1, null, 'unseen', 'flag'],
  ])('%i selected, open %o → %s, %s', (n, open, read, star) => {
    expect(read_toggle(n, open)).toBe(read)
    expect(star_toggle(n, open)).toBe(star)
  })

  it('! moves out of Junk to the inbox, else to Junk, only with an open message', () => {
    expect(spam_move('Junk', true)).toBe('inbox')
    expect(spam_move('INBOX', true)).toBe('junk')
    expect(spam_move(null, true)).toBe('junk')
    expect(spam_move('Junk', false)).toBeNull()
  })
})

describe('shortcut', () => {
  it('names the Control key off a Mac and the Command key on one', () => {
    expect(shortcut('B', 'Linux x86_64')).toBe('Ctrl+B')
    expect(shortcut('Enter', 'Win32')).toBe('Ctrl+Enter')
    expect(shortcut('K', 'MacIntel')).toBe('⌘K')
  })
})
