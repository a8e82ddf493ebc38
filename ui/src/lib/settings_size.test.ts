import { describe, expect, it } from 'vitest'
import { clampSize, dragSize, readSize, SIZE_KEY, writeSize } from './settings_size'

const win = { w: 1400, h: 900 }

function memoryStorage(): Storage {
  const m = new Map<string, string>()
  return {
    get length() {
      return m.size
    },
    clear: () => m.clear(),
    getItem: (k) => m.get(k) ?? null,
    key: (i) => [...m.keys()][i] ?? null,
    removeItem: (k) => void m.delete(k),
    setItem: (k, v) => void m.set(k, String(v)),
  }
}

describe('settings dialog size', () => {
  it.each([
    ['below the minimum width stops at 640 px', { w: 500, h: 500 }, { w: 640, h: 500 }],
    ['below the minimum height stops at 360 px', { w: 800, h: 100 }, { w: 800, h: 360 }],
    ['never above 96 % of the window', { w: 5000, h: 5000 }, { w: 1344, h: 864 }],
  ])('%s', (_n, s, want) => {
    expect(clampSize(s, win)).toEqual(want)
  })
  it('a window narrower than the minimum still wins', () => {
    expect(clampSize({ w: 700, h: 400 }, { w: 600, h: 400 })).toEqual({ w: 576, h: 384 })
  })
  it.each([
    ['e', 10, 99, { w: 820, h: 600 }],
    ['w', 10, 0, { w: 780, h: 600 }],
    ['s', 99, 20, { w: 800, h: 640 }],
    ['nw', -10, -20, { w: 820, h: 640 }],
    ['se', -200, 0, { w: 640, h: 600 }],
  ] as const)('dragging %s by %i, %i', (handle, dx, dy, want) => {
    expect(dragSize({ w: 800, h: 600 }, handle, dx, dy, win)).toEqual(want)
  })
  it('is stored as {"w","h"} and removed again; a broken value reads as none', () => {
    const st = memoryStorage()
    writeSize({ w: 900, h: 700 }, st)
    expect(st.getItem(SIZE_KEY)).toBe('{"w":900,"h":700}')
    expect(readSize(st)).toEqual({ w: 900, h: 700 })
    writeSize(null, st)
    expect(readSize(st)).toBeNull()
    st.setItem(SIZE_KEY, '{"w":"x"')
    expect(readSize(st)).toBeNull()
    expect(readSize(null)).toBeNull()
  })
})
