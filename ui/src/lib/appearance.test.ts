// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { apply_appearance, detect_platform } from './appearance'
import type { Appearance } from './types'

describe('apply_appearance', () => {
  const linux = { linux: true, android: false }
  const cases: [string, Appearance | null, Record<string, string | null>][] = [
    ['missing appearance', null, { 'data-theme': null, 'data-skin': 'fresh', 'data-density': 'comfortable', fs: '14px' }],
    ['system theme, font 0', { theme: 'system', font_size: 0 }, { 'data-theme': null, fs: '14px' }],
    ['dark tarvion compact 17', { theme: 'dark', skin: 'tarvion', density: 'compact', font_size: 17 },
      { 'data-theme': 'dark', 'data-skin': 'tarvion', 'data-density': 'compact', fs: '17px' }],
    ['an unknown density is comfortable', { density: '' }, { 'data-density': 'comfortable' }],
  ]
  it.each(cases)('%s', (_n, a, want) => {
    const root = document.createElement('html')
    root.setAttribute('data-theme', 'light')
    apply_appearance(root, a, linux)
    for (const [k, v] of Object.entries(want)) {
      if (k === 'fs') expect(root.style.getPropertyValue('--fs')).toBe(v)
      else expect(root.getAttribute(k)).toBe(v)
    }
    expect(root.classList.contains('no-ambient')).toBe(true)
  })
})

it('platform classes: Linux without Android has no ambient motion', () => {
  expect(detect_platform('Mozilla/5.0 (X11; Linux x86_64)')).toEqual({ linux: true, android: false })
  expect(detect_platform('Mozilla/5.0 (Linux; Android 14)')).toEqual({ linux: false, android: true })
  expect(detect_platform('Mozilla/5.0 (Windows NT 10.0)')).toEqual({ linux: false, android: false })
})
