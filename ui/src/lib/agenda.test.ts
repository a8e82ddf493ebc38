import { describe, expect, it } from 'vitest'
import { agenda_days, day_heading, event_meta, event_time, event_when } from './agenda'
import type { CalEvent } from './api_types'

const ev = (over: Partial<CalEvent>): CalEvent => ({
  id: 'x', zdroj: 'Práca', nazov: 'X', datum: '2026-03-15', datum_do: null, cas: null, cas_do: null,
  cely_den: false, farba: null, poznamka: null, miesto: null, odkaz: null, ...over,
})
const now = new Date(2026, 2, 15, 22, 0)

describe('agenda', () => {
  it('groups by day ascending and orders by time, untimed first', () => {
    const days = agenda_days([ev({ id: 'c', datum: '2026-03-16', cas: '09:00' }), ev({ id: 'b', cas: '10:00' }), ev({ id: 'a' })])
    expect(days.map((d) => [d.datum, d.events.map((e) => e.id)])).toEqual([['2026-03-15', ['a', 'b']], ['2026-03-16', ['c']]])
  })

  const heads: [string, RegExp][] = [
    ['2026-03-15', /^Dnes · nedeľa 15\. marca$/],
    ['2026-03-16', /^Zajtra · /],
    ['2026-03-14', /^Včera · /],
    ['2026-03-29', /^nedeľa 29\. marca$/],
  ]
  it.each(heads)('%s', (datum, want) => expect(day_heading(datum, now)).toMatch(want))

  const lines: [Partial<CalEvent>, string, string][] = [
    [{ cas: '09:00', cas_do: '10:30', miesto: 'Sála' }, '09:00–10:30', 'Sála · Práca'],
    [{ cas: '09:00' }, '09:00', 'Práca'],
    [{ cas: '09:00', cely_den: true }, 'celý deň', 'Práca'],
    [{ zdroj: '' }, 'celý deň', ''],
  ]
  it.each(lines)('%j', (over, time, meta) => {
    expect(event_time(ev(over))).toBe(time)
    expect(event_meta(ev(over))).toBe(meta)
  })

  it('the card names the end day when it differs', () => {
    expect(event_when(ev({ datum_do: '2026-03-17', cely_den: true }), now)).toMatch(/^Dnes · nedeľa 15\. marca – utorok 17\. marca · celý deň$/)
    expect(event_when(ev({ datum_do: '2026-03-15', cas: '08:00' }), now)).toMatch(/ · 08:00$/)
  })
})
