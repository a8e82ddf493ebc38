import { describe, expect, it } from 'vitest'
import { bulk_failed_text, put_back } from './bulk_failure'

const row = (uid: number, date: string) => ({ account_id: 'a1', folder: 'INBOX', uid, date })

describe('put_back', () => {
  it.each([
    ['into the middle', [row(4, '2026-12-04'), row(1, '2026-12-01')], [row(2, '2026-12-02')], [4, 2, 1]],
    ['already there: nothing twice', [row(4, '2026-12-04')], [row(4, '2026-12-04')], [4]],
    ['the same day: the higher UID first', [row(3, '2026-12-02')], [row(5, '2026-12-02'), row(2, '2026-12-02')], [5, 3, 2]],
    ['into an empty list', [], [row(1, '2026-12-01'), row(9, '2026-12-09')], [9, 1]],
  ])('%s', (_name, rows, back, uids) => {
    expect(put_back(rows, back).map((r) => r.uid)).toEqual(uids)
  })
})

describe('bulk_failed_text', () => {
  it('names the action before the error', () => {
    expect(bulk_failed_text('archive', 'server je zo siete nedostupný')).toBe('Archivovanie zlyhalo: server je zo siete nedostupný')
  })
})
