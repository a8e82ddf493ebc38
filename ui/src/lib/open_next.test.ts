import { expect, it } from 'vitest'
import { open_after_removal } from './open_next'

const before = ['a', 'b', 'c']
it.each([
  ['the open one stays when it did not leave', ['a', 'c'], 'c', ['b'], true, 'c'],
  ['nothing open stays nothing', ['a', 'c'], null, ['b'], true, null],
  ['alone: the row that took its place', ['a', 'c'], 'b', ['b'], true, 'c'],
  ['alone and last: the new last row', ['a', 'b'], 'c', ['c'], true, 'b'],
  ['alone and the only one: none', [], 'a', ['a'], true, null],
  ['with others: none', ['c'], 'a', ['a', 'b'], false, null],
  ['not in the list before: none', ['a', 'b', 'c'], 'x', ['x'], true, null],
] as [string, string[], string | null, string[], boolean, string | null][])('%s', (_n, after, open, removed, single, want) => {
  expect(open_after_removal(before, after, open, new Set(removed), single)).toBe(want)
})
