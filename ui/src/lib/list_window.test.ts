import { describe, expect, it } from 'vitest'
import { list_window, row_tops } from './list_window'

describe('row_tops', () => {
  it('adds each height and the gaps between rows', () => {
    expect(row_tops([10, 20, 30], 2)).toEqual([0, 12, 34, 64])
    expect(row_tops([], 2)).toEqual([0])
  })
})

describe('list_window', () => {
  const tops = row_tops(Array(1000).fill(50), 0)

  it.each([
    // scrollTop, height, overscan → start, end
    [0, 500, 0, 0, 10],
    [0, 500, 500, 0, 20],
    [10_000, 500, 500, 190, 220],
    [49_990, 500, 500, 989, 1000],
    [60_000, 500, 500, 999, 1000],
    [25, 100, 0, 0, 3],
  ])('scrolled %i in %i with %i more: rows %i to %i', (scrollTop, height, overscan, start, end) => {
    const w = list_window(tops, scrollTop, height, overscan)
    expect([w.start, w.end]).toEqual([start, end])
    // The padding stands in for every row left out.
    expect(w.top + (tops[w.end] - tops[w.start]) + w.bottom).toBe(tops[1000])
  })

  it('an empty list has no rows and no padding', () => {
    expect(list_window([0], 0, 500, 500)).toEqual({ start: 0, end: 0, top: 0, bottom: 0 })
  })

  it('rows of different heights are found by where they lie', () => {
    const mixed = row_tops([100, 10, 10, 10, 100], 0)
    expect(list_window(mixed, 105, 20, 0)).toMatchObject({ start: 1, end: 4, top: 100, bottom: 100 })
  })
})
