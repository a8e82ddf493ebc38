import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { ACCOUNT_COLORS } from './account_form'
import { contrast_ratio, ink_on } from './contrast'

const CSS = readFileSync(new URL('../styles/palettes.css', import.meta.url), 'utf8')

/** The hex custom properties of the first rule with exactly this selector. */
function props_of(selector: string): Record<string, string> {
  const at = CSS.indexOf(`${selector} {`)
  if (at < 0) throw new Error(`no rule ${selector}`)
  const body = CSS.slice(at, CSS.indexOf('}', at))
  return Object.fromEntries([...body.matchAll(/--([\w-]+):\s*(#[0-9a-fA-F]{3,6})\s*;/g)].map((m) => [m[1], m[2]]))
}

const light = props_of(':root')
const dark = { ...light, ...props_of(":root[data-theme='dark']") }
const PALETTES: [string, Record<string, string>][] = [
  ['svetlá', light],
  ['tmavá', dark],
  ['svetlá Tarvion', { ...light, ...props_of(":root[data-skin='tarvion']") }],
  ['tmavá Tarvion', { ...dark, ...props_of(":root[data-skin='tarvion'][data-theme='dark']") }],
]
const TEXT = ['ink', 'muted', 'accent', 'err', 'good', 'warn', 'stamp', 'unread']
const SURFACES = ['bg', 'panel', 'panel-2', 'sel', 'accent-soft']
const PAIRS: [string, string][] = [
  ['accent-ink', 'accent'],
  ['err', 'err-soft'],
  ['warn', 'warn-soft'],
  ['stamp', 'stamp-soft'],
]
const AA = 4.5

describe('every text colour of the palette reads at WCAG AA on its surfaces', () => {
  it.each(PALETTES)('%s', (_name, p) => {
    const low: string[] = []
    const check = (fg: string, bg: string) => {
      const r = contrast_ratio(p[fg], p[bg])
      if (!(r >= AA)) low.push(`${fg} on ${bg}: ${r.toFixed(2)}`)
    }
    for (const fg of TEXT) for (const bg of SURFACES) check(fg, bg)
    for (const [fg, bg] of PAIRS) check(fg, bg)
    expect(low).toEqual([])
  })
})

it('contrast follows WCAG: black on white 21, a colour on itself 1, bad input NaN', () => {
  expect(contrast_ratio('#000', '#ffffff')).toBeCloseTo(21, 5)
  expect(contrast_ratio('#1F3A6B', '#1f3a6b')).toBe(1)
  expect(contrast_ratio('red', '#fff')).toBeNaN()
})

it('an avatar in any account colour gets an ink that reads at AA', () => {
  for (const c of [...ACCOUNT_COLORS, '#b5651d', '#777777', '#808080']) expect(contrast_ratio(ink_on(c), c), c).toBeGreaterThanOrEqual(AA)
  expect(ink_on('#B4741A')).toBe('#000000')
  expect(ink_on('#1F3A6B')).toBe('#ffffff')
  expect(ink_on('var(--x)')).toBe('#ffffff')
})
