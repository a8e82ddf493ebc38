import { describe, expect, it } from 'vitest'
import { COLLAPSED_PREF, COLUMNS_PREF, SORT_PREF, read_pref, write_pref, type Pref } from './prefs'

function memory(init: Record<string, string> = {}): Storage {
  const m = new Map(Object.entries(init))
  return {
    get length() { return m.size },
    clear: () => m.clear(),
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, String(v)),
  }
}

describe('preferences codec', () => {
  it.each([
    ['sort', SORT_PREF, 'date_asc'],
    ['sort', SORT_PREF, 'unread'],
    ['columns', COLUMNS_PREF, { side: 300, list: 500 }],
    ['collapsed', COLLAPSED_PREF, ['a1', 'a2']],
  ] as [string, Pref<unknown>, unknown][])('%s survives a write and a read', (_n, p, v) => {
    const s = memory()
    write_pref(s, p, v)
    expect(read_pref(s, p)).toEqual(v)
  })

  it('the sort key is stored as bare text, and a JSON-quoted one still reads', () => {
    const s = memory()
    write_pref(s, SORT_PREF, 'subject')
    expect(s.getItem('sortBy')).toBe('subject')
    expect(read_pref(memory({ sortBy: '"from"' }), SORT_PREF)).toBe('from')
  })

  it.each([
    [SORT_PREF, 'nezname'],
    [COLUMNS_PREF, '{"side":"x"}'],
    [COLUMNS_PREF, 'not json'],
    [COLLAPSED_PREF, '[1,2]'],
  ] as [Pref<unknown>, string][])('a bad stored value gives the default (%#)', (p, raw) => {
    expect(read_pref(memory({ [p.key]: raw }), p)).toEqual(p.fallback)
  })

  it('no storage: the default, and writing does not throw', () => {
    expect(read_pref(null, SORT_PREF)).toBe('date_desc')
    expect(() => write_pref(null, SORT_PREF, 'from')).not.toThrow()
  })
})
