import { describe, expect, it } from 'vitest'
import { bulk_failed_text, put_back, put_back_at } from './bulk_failure'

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

describe('put_back_at', () => {
  const r = (uid: number) => row(uid, '2026-12-01')
  it.each([
    // [the case, the list now, the list then, the rows taken, the list after]
    ['where they stood, in the order of the list as it is', [4, 3, 1], [4, 3, 2, 1], [2], [4, 3, 2, 1]],
    ['the first row, before new mail came', [9, 4, 3], [4, 3, 2], [4], [9, 4, 3]],
    ['first rows, and rows come above them since', [9, 3], [4, 3], [4], [9, 4, 3]],
    ['before the nearest row still held, past rows let go', [5, 1], [5, 4, 3, 2, 1], [3, 2], [5, 3, 2, 1]],
    ['at the top when nothing above it is held', [1], [3, 2, 1], [3], [3, 1]],
    ['last when nothing below it is held', [3], [3, 2, 1], [1], [3, 1]],
    ['already back: nothing twice', [3, 2, 1], [3, 2, 1], [2], [3, 2, 1]],
  ])('%s', (_name, now, then, taken, uids) => {
    expect(put_back_at(now.map(r), then.map(r), taken.map(r)).map((m) => m.uid)).toEqual(uids)
  })
})

// A list of threads: a newer message of a taken thread came meanwhile and is its row now.
describe('a thread shown through another row', () => {
  const t = (uid: number, thread: string, extra: object = { thread_newest: true }) => ({ ...row(uid, `2026-12-0${uid}`), thread_id: thread, ...extra })
  it.each([
    // [the case, the list now, the rows taken, the list after]
    ['a newer row of the taken thread stays its row', [t(9, 'A'), t(3, 'B')], [t(4, 'A')], [9, 3]],
    ['another thread comes back', [t(9, 'A'), t(3, 'B')], [t(4, 'C')], [9, 4, 3]],
    ['a row of no thread comes back', [t(9, ''), t(3, 'B')], [t(4, '')], [9, 4, 3]],
    ['the same thread in another folder', [{ ...t(9, 'A'), folder: 'Archív' }, t(3, 'B')], [t(4, 'A')], [9, 4, 3]],
    ['without threads every row comes back', [t(9, 'A', {}), t(3, 'B', {})], [t(4, 'A', {})], [9, 4, 3]],
  ])('%s', (_name, now, taken, uids) => {
    const then = [...now.filter((m) => m.uid < 9), ...taken].sort((a, b) => b.uid - a.uid)
    expect(put_back_at(now, then, taken).map((m) => m.uid)).toEqual(uids)
    expect(put_back(now, taken).map((m) => m.uid)).toEqual(uids)
  })
})

describe('bulk_failed_text', () => {
  it('names the action before the error', () => {
    expect(bulk_failed_text('archive', 'server je zo siete nedostupný')).toBe('Archivovanie zlyhalo: server je zo siete nedostupný')
  })
})
