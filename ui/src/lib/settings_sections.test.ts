import { describe, expect, it } from 'vitest'
import { searchSections } from './settings_sections'

describe('section search', () => {
  it.each([
    ['pismo', ['appearance'], ['písmo']],
    ['SPAM', ['rules'], ['spam', 'skóre spamu']],
    ['heslo aplik', ['dav'], ['heslo aplikácie']],
    ['verzie tarvionu', ['update'], []],
    ['zzz', [], []],
  ])('%s', (q, ids, first) => {
    const hits = searchSections(q)
    expect(hits.map((h) => h.section.id)).toEqual(ids)
    if (ids.length) expect(hits[0].matched).toEqual(first)
  })
  it('lists every section for an empty query', () => {
    expect(searchSections('  ').length).toBe(10)
  })
  it('shows at most three matched keywords', () => {
    expect(searchSections('a')[0].matched.length).toBeLessThanOrEqual(3)
  })
})
