import { describe, expect, it } from 'vitest'
import { RowKeys, RowTops, grown_keys, key_target, list_window, row_tops, scroll_for, set_size } from './list_window'

describe('RowTops', () => {
  // Each step gives the list's keys and the rows measured since; the tops must be row_tops of
  // the heights known then (a row not measured is as tall as its key's number).
  const steps: [string, string[], [number, number][]][] = [
    ['a first page', ['1', '2', '3'], []],
    ['a page added below', ['1', '2', '3', '4', '5'], []],
    ['a row measured in the middle', ['1', '2', '3', '4', '5'], [[2, 40]]],
    ['a page added and its rows measured', ['1', '2', '3', '4', '5', '6', '7'], [[5, 9], [6, 11]]],
    ['rows taken out of the middle', ['1', '2', '5', '6', '7'], [[0, 30]]],
    ['the list replaced', ['8', '9'], []],
    ['no rows', [], []],
    ['rows again', ['1', '2'], [[1, 70]]],
  ]
  // A page below may come as a new array, or as the same keys grown in place.
  it.each([
    ['a new array each change', false],
    ['the keys grown in place by each page', true],
  ])('gives the tops of the whole list after every change: %s', (_, inPlace) => {
    const measured = new Map<string, number>()
    const tops = new RowTops(2)
    let held: string[] = []
    for (const [, next, seen] of steps) {
      const grows = inPlace && next.length > held.length && held.every((k, i) => next[i] === k)
      if (grows) held.push(...next.slice(held.length))
      else held = next.slice()
      const keys = held
      tops.setKeys(keys, (k) => measured.get(k) ?? Number(k))
      for (const [i, h] of seen) {
        measured.set(keys[i], h)
        tops.set(i, h)
      }
      expect([...tops.tops()]).toEqual(row_tops(keys.map((k) => measured.get(k) ?? Number(k)), 2))
    }
  })
  it('gives every row a new height when asked to', () => {
    const tops = new RowTops(0)
    tops.setKeys(['1', '2'], () => 10)
    expect([...tops.tops()]).toEqual([0, 10, 20])
    tops.setKeys(['1', '2'], () => 30, true)
    expect([...tops.tops()]).toEqual([0, 30, 60])
  })
})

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

  // A million rows of 88 px are 88 million px, past what an engine lays out (2^25 px).
  describe('a list taller than its scroll range', () => {
    const rows = 1_000_000
    const long = row_tops(Array(rows).fill(88), 0)
    const most = 15_000_000
    const height = 800
    /** The row at the viewport's top when the list is scrolled to `scrollTop`. */
    const first_shown = (scrollTop: number) => {
      const w = list_window(long, scrollTop, height, height, most)
      // The document is the range's height, and the rows drawn stand where the padding ends.
      expect(w.top + (long[w.end] - long[w.start]) + w.bottom).toBe(most)
      return { w, row: w.start + Math.floor((scrollTop - w.top) / 88) }
    }
    it.each([
      // where in the range → the row at the viewport's top
      [0, 0],
      [0.5, 499_995],
      [1, rows - height / 88 - 1],
    ])('scrolled to %f of it, shows its share of the rows (row %i at the top)', (where, row) => {
      const shown = first_shown(where * (most - height))
      expect(Math.abs(shown.row - row)).toBeLessThanOrEqual(1)
      if (where === 1) expect(shown.w.end).toBe(rows)
    })
    it.each([1, 123_456, 700_000, rows - 10])('scrolls row %i to the viewport\'s top', (i) => {
      expect(first_shown(scroll_for(long, long[i], height, most)).row).toBe(i)
    })
  })

  it('an empty list has no rows and no padding', () => {
    expect(list_window([0], 0, 500, 500)).toEqual({ start: 0, end: 0, top: 0, bottom: 0 })
  })

  it('rows of different heights are found by where they lie', () => {
    const mixed = row_tops([100, 10, 10, 10, 100], 0)
    expect(list_window(mixed, 105, 20, 0)).toMatchObject({ start: 1, end: 4, top: 100, bottom: 100 })
  })
})

describe('key_target', () => {
  // Rows the keys reach need not be in the document: the index is all the list needs.
  it.each([
    // key, from, rows, on a screen → to
    ['Home', 500_000, 1_000_000, 12, 0],
    ['End', 3, 1_000_000, 12, 999_999],
    ['PageDown', 3, 1_000_000, 12, 14],
    ['PageUp', 14, 1_000_000, 12, 3],
    ['PageDown', 995, 1000, 12, 999],
    ['PageUp', 4, 1000, 12, 0],
    // A screen of one row still moves.
    ['PageDown', 7, 1000, 1, 8],
    ['End', 0, 1, 12, 0],
  ])('%s from row %i of %i with %i on the screen goes to %i', (key, from, n, page, to) => {
    expect(key_target(key, from, n, page)).toBe(to)
  })

  it('other keys and an empty list move nothing', () => {
    expect(key_target('ArrowDown', 3, 1000, 12)).toBeNull()
    expect(key_target('a', 3, 1000, 12)).toBeNull()
    expect(key_target('End', 0, 0, 12)).toBeNull()
  })
})

describe('set_size', () => {
  it.each([
    // held, more may follow, the folder's count → told
    [100, false, 100, 100],
    [100, false, undefined, 100],
    [100, true, 1_000_000, 1_000_000],
    [100, true, undefined, -1],
    // A count behind the rows held (a sync brought more) is no count of the list.
    [300, true, 200, -1],
  ])('%i held, more %s, folder of %s: %i', (held, more, total, told) => {
    expect(set_size(held, more, total)).toBe(told)
  })
})

describe('grown_keys', () => {
  const key = (r: { id: number }) => `k${r.id}`
  const a = { id: 1 }
  const b = { id: 2 }
  const c = { id: 3 }
  it.each([
    ['grown at its end', [a, b], [a, b, c], ['k1', 'k2', 'k3'], 1],
    ['changed in the middle', [a, b, c], [a, { id: 9 }, c], ['k1', 'k9', 'k3'], 2],
    ['shrunk', [a, b, c], [a], ['k1'], 0],
    ['replaced', [a, b], [c], ['k3'], 1],
  ])('a list %s keeps the keys of its unchanged start', (_, before, rows, keys, built) => {
    let made = 0
    const counted = (r: { id: number }) => (made++, key(r))
    expect(grown_keys(before, before.map(key), rows, counted)).toEqual(keys)
    expect(made).toBe(built)
  })
})

describe('RowKeys', () => {
  const key = (r: { id: number }) => `k${r.id}`
  it('rows grown in place grow the same keys by the new rows only; another array keeps its unchanged start', () => {
    let made = 0
    const keys = new RowKeys((r: { id: number }) => (made++, key(r)))
    const rows = [{ id: 1 }, { id: 2 }]
    const first = keys.of(rows)
    rows.push({ id: 3 }, { id: 4 })
    made = 0
    const grown = keys.of(rows)
    expect([grown === first, made, [...grown]]).toEqual([true, 2, ['k1', 'k2', 'k3', 'k4']])
    made = 0
    const other = keys.of([rows[0], { id: 9 }])
    expect([other === first, made, [...other]]).toEqual([false, 1, ['k1', 'k9']])
    // The earlier keys are not changed by a later list.
    expect(first).toEqual(['k1', 'k2', 'k3', 'k4'])
  })
})
