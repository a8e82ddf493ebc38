import { describe, expect, it } from 'vitest'
import { band_above, band_at, band_below, band_reach, band_size, band_trim, date_at, type Band } from './list_band'

// A folder of rows 0…n-1 (0 the newest), each a minute older than the one before.
const BASE = Date.UTC(2026, 11, 1, 12)
const row = (i: number) => ({ key: `r${i}`, date: new Date(BASE - i * 60_000).toISOString().replace(/\.\d{3}Z$/, '+00:00'), uid: 100_000 - i })
const rows = (from: number, to: number) => Array.from({ length: to - from }, (_, k) => row(from + k))
type R = ReturnType<typeof row>
const key = (r: R) => r.key
/** The band as [first row, last row, above, below]. */
const told = (b: Band<R>) => [b.rows[0]?.key, b.rows[b.rows.length - 1]?.key, b.above, b.below]

describe('a band keeps the counts of the rows it does not hold', () => {
  const FOLDER = 10_000
  type Step = (b: Band<R>) => Band<R>
  const cases: [string, Step[], (string | number | undefined)[]][] = [
    ['the newest page', [], ['r0', 'r199', 0, 9_800]],
    ['a page below', [(b) => band_below(b, rows(200, 400), false, key)], ['r0', 'r399', 0, 9_600]],
    ['rows far above the document go', [(b) => band_below(b, rows(200, 1200), false, key), (b) => band_trim(b, 1100, 1150, 400, 200)],
      ['r700', 'r1199', 700, 8_800]],
    ['rows far below the document go', [(b) => band_below(b, rows(200, 1200), false, key), (b) => band_trim(b, 10, 40, 400, 200)],
      ['r0', 'r439', 0, 9_560]],
    ['rows within the slack stay', [(b) => band_below(b, rows(200, 800), false, key), (b) => band_trim(b, 500, 550, 400, 200)],
      ['r0', 'r799', 0, 9_200]],
    ['the oldest page, then the page above it', [() => band_at(rows(9_800, 10_000), FOLDER, false, 'oldest'), (b) => band_above(b, rows(9_600, 9_800), false, key)],
      ['r9600', 'r9999', 9_600, 0]],
    ['to the oldest and back to the newest', [() => band_at(rows(9_800, 10_000), FOLDER, false, 'oldest'), () => band_at(rows(0, 200), FOLDER, false, 'newest')],
      ['r0', 'r199', 0, 9_800]],
    // A row the band holds already (a sync brought it) is not held twice, nor counted out of the gap.
    ['a page above overlapping the band', [() => band_at(rows(5_000, 5_200), FOLDER, false, 5_000), (b) => band_above(b, rows(4_850, 5_050), false, key)],
      ['r4850', 'r5199', 4_850, 4_800]],
    // Rows gone meanwhile: the page comes short, and nothing lies beyond it whatever the count said.
    ['a short page below ends the folder', [(b) => band_below(b, rows(200, 260), true, key)], ['r0', 'r259', 0, 0]],
    ['a short page above is the top', [() => band_at(rows(5_000, 5_200), FOLDER, false, 5_000), (b) => band_above(b, rows(4_990, 5_000), true, key)],
      ['r4990', 'r5199', 0, 4_800]],
    // New mail meanwhile: more rows than the count, the gap never goes below none.
    ['a page beyond what the count said', [(b) => band_below(b, rows(200, 400), false, key), (b) => ({ ...b, below: 50 }), (b) => band_below(b, rows(400, 600), false, key)],
      ['r0', 'r599', 0, 0]],
    ['a short oldest page is the whole folder', [() => band_at(rows(0, 120), FOLDER, true, 'oldest')], ['r0', 'r119', 0, 0]],
    ['a page by date that reached the end', [() => band_at(rows(9_900, 10_000), FOLDER, true, 7_000)], ['r9900', 'r9999', 9_900, 0]],
  ]
  it.each(cases)('%s', (_, steps, want) => {
    let b = band_at(rows(0, 200), FOLDER, false, 'newest')
    for (const step of steps) b = step(b)
    expect(told(b)).toEqual(want)
    // The rows held are always one run of the folder.
    expect(b.rows.map(key)).toEqual(b.rows.map((_, k) => `r${Number(b.rows[0].key.slice(1)) + k}`))
  })

  it('letting rows go keeps the folder its size and the rows in the document held', () => {
    const b = band_below(band_at(rows(0, 200), 10_000, false, 'newest'), rows(200, 2_000), false, key)
    const kept = band_trim(b, 1_000, 1_050, 400, 200)
    expect(band_size(kept)).toBe(10_000)
    expect(kept.rows.slice(400, 450).map(key)).toEqual(b.rows.slice(1_000, 1_050).map(key))
  })
})

describe('where a screen lies from the band', () => {
  const b: Band<R> = { rows: rows(5_000, 5_400), above: 5_000, below: 4_600 }
  it.each([
    [5_100, 'held'],
    [4_990, 'held'],
    [4_900, 'above'],
    [5_400, 'below'],
    [5_650, 'below'],
    [5_700, 'middle'],
    [0, 'newest'],
    [9_990, 'oldest'],
    [2_000, 'middle'],
  ] as const)('at row %i: %s', (at, want) => {
    expect(band_reach(b, at, 20, 250)).toBe(want)
  })

  it('estimates the date of a row in a gap from the band its rate', () => {
    expect(date_at(b, 7_000)).toBe(row(7_000).date)
    expect(date_at(b, 1_000)).toBe(row(1_000).date)
    expect(date_at({ rows: rows(0, 1), above: 0, below: 9 }, 5)).toBeNull()
  })
})
