import { describe, expect, it } from 'vitest'
import {
  add_months, day_text, entries_by_day, month_cell, month_grid, parse_day, step_anchor,
  all_day_entries, entry_time, timed_box, timed_entries, view_range, view_title, type CalEntry, type CalView,
} from './calendar'
import { dav_to_event } from './calendar_load'

const d = (t: string) => parse_day(t)!
const entry = (over: Partial<CalEntry>): CalEntry => ({ id: 'x', nazov: 'X', datum: '2026-01-01', ...over })

describe('entries_by_day', () => {
  it('puts an entry from the 30th to the 2nd on all four days of the month grid that shows them', () => {
    const by = entries_by_day([entry({ datum: '2026-01-30', datum_do: '2026-02-02' })])
    const keys = ['2026-01-30', '2026-01-31', '2026-02-01', '2026-02-02']
    expect([...by.keys()]).toEqual(keys)
    const grid = month_grid(d('2026-01-10')).map(day_text)
    expect(keys.every((k) => grid.includes(k))).toBe(true)
  })

  it('draws a 100-day entry on its first 62 days only', () => {
    const by = entries_by_day([entry({ datum: '2026-03-01', datum_do: '2026-06-08' })])
    expect(by.size).toBe(62)
    expect(by.has('2026-05-01')).toBe(true)
    expect(by.has('2026-05-02')).toBe(false)
  })

  it('counts days across the daylight-saving change as calendar days', () => {
    const by = entries_by_day([entry({ datum: '2026-03-28', datum_do: '2026-03-31' })])
    expect([...by.keys()]).toEqual(['2026-03-28', '2026-03-29', '2026-03-30', '2026-03-31'])
  })

  const order: [string, CalEntry[], string[]][] = [
    ['all-day and untimed first, then by start', [
      entry({ id: 'b', cas: '09:00' }), entry({ id: 'a', cas: '08:30' }),
      entry({ id: 'c', cely_den: true, cas: '07:00' }), entry({ id: 'd' })], ['c', 'd', 'a', 'b']],
    ['empty end day means one day', [entry({ id: 'a', datum_do: '' })], ['a']],
    ['an end before the start still shows the first day', [entry({ id: 'a', datum_do: '2025-12-01' })], ['a']],
  ]
  it.each(order)('%s', (_, list, want) =>
    expect(entries_by_day(list).get('2026-01-01')!.map((e) => e.id)).toEqual(want))

  it('skips an entry whose first day is not a date', () => {
    expect(entries_by_day([entry({ datum: 'zajtra' })]).size).toBe(0)
  })
})

describe('month_cell', () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => entry({ id: String(i) }))
  const cases: [number, number, string][] = [[4, 4, ''], [5, 4, '+1 ďalšie'], [9, 4, '+5 ďalšie'], [0, 0, '']]
  it.each(cases)('%i entries', (n, shown, more) => {
    const c = month_cell(list(n))
    expect([c.shown.length, c.more]).toEqual([shown, more])
  })
})

describe('timed_box', () => {
  const cases: [Partial<CalEntry>, { top: number; height: number } | null][] = [
    [{ cas: '10:00', cas_do: '10:15' }, { top: 480, height: 22 }],
    [{ cas: '10:00', cas_do: '10:30' }, { top: 480, height: 22 }],
    [{ cas: '10:00' }, { top: 480, height: 46 }],
    [{ cas: '08:30', cas_do: '10:00' }, { top: 408, height: 70 }],
    [{ cas: '23:00', cas_do: '01:00' }, { top: 1104, height: 22 }],
    [{ cas: '10:00', cely_den: true }, null],
    [{}, null],
    [{ cas: '12.30', cas_do: '13.30' }, { top: 600, height: 46 }],
    [{ cas: '9:15' }, { top: 444, height: 46 }],
    [{ cas: 'obed' }, null],
    [{ cas: '25:00' }, null],
  ]
  it.each(cases)('%j', (over, want) => expect(timed_box(entry(over))).toEqual(want))

  it('draws an entry whose time cannot be read with the untimed ones', () => {
    const list = [entry({ id: 'a', cas: 'obed' }), entry({ id: 'b', cas: '12.30' })]
    expect(all_day_entries(list).map((e) => e.id)).toEqual(['a'])
    expect(timed_entries(list).map((e) => e.id)).toEqual(['b'])
    expect(entry_time(list[1])).toBe('12:30')
  })
})

describe('a DAV all-day answer', () => {
  it('covers its days to the last one the back end names, no further', () => {
    const e = dav_to_event({ uid: 's', title: 'Sviatky', date: '2026-12-21', date_to: '2026-12-23', time: null, time_to: null, all_day: true })
    const by = entries_by_day([e])
    expect([...by.keys()]).toEqual(['2026-12-21', '2026-12-22', '2026-12-23'])
  })
})

describe('views', () => {
  const ranges: [CalView, string, [string, string], string][] = [
    ['den', '2026-03-05', ['2026-03-05', '2026-03-05'], '5. – 5. marec 2026'],
    ['3dni', '2026-03-30', ['2026-03-30', '2026-04-01'], '30. mar – 1. apr 2026'],
    ['tyzden', '2026-03-05', ['2026-03-02', '2026-03-08'], '2. – 8. marec 2026'],
    ['tyzden', '2026-12-30', ['2026-12-28', '2027-01-03'], '28. dec – 3. jan 2027'],
    ['mesiac', '2026-03-18', ['2026-02-23', '2026-04-05'], 'marec 2026'],
    ['rok', '2026-07-04', ['2026-01-01', '2026-12-31'], '2026'],
  ]
  it.each(ranges)('%s at %s', (view, anchor, range, title) => {
    expect(view_range(view, d(anchor))).toEqual(range)
    expect(view_title(view, d(anchor))).toBe(title)
  })

  const steps: [CalView, string, 1 | -1, string][] = [
    ['mesiac', '2026-01-31', 1, '2026-02-28'],
    ['mesiac', '2026-03-31', -1, '2026-02-28'],
    ['mesiac', '2026-01-15', -1, '2025-12-15'],
    ['rok', '2028-02-29', 1, '2029-02-28'],
    ['tyzden', '2026-03-26', 1, '2026-04-02'],
    ['3dni', '2026-03-01', -1, '2026-02-26'],
    ['den', '2026-12-31', 1, '2027-01-01'],
  ]
  it.each(steps)('%s from %s by %i', (view, from, dir, want) =>
    expect(day_text(step_anchor(view, d(from), dir))).toBe(want))

  it('reads only real dates', () => {
    expect(parse_day('2026-02-30')).toBeNull()
    expect(day_text(add_months(d('2024-02-29'), 0))).toBe('2024-02-29')
  })
})
