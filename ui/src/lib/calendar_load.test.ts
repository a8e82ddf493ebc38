import { describe, expect, it } from 'vitest'
import { NO_CALENDAR, load_calendar, load_range, type CalendarSources } from './calendar_load'
import type { Profile } from './types'

const DAV = { dav: [{ calendars: [{ enabled: false }, { enabled: true }] }] } as Profile
const KABRIX = { kabrix: { url: 'https://k.example' } } as Profile
const dav_event = { uid: 'u1', calendar: 'Práca', title: 'Porada', date: '2026-03-02', date_to: '', time: '09:00', time_to: '10:00', all_day: false, color: '', location: '' }

describe('load_calendar', () => {
  const ok = { kabrixKalendar: async () => ({ udalosti: [{ id: 'k1', nazov: 'Z Kabrixa' }], ulohy: [{ id: 't' }] }), davEvents: async () => [[dav_event], ['Domov: 404']] } as unknown as CalendarSources
  const bad = { kabrixKalendar: async () => { throw 'nedostupný' }, davEvents: async () => { throw new Error('timeout') } }
  const cases: [string, Profile | null, typeof ok, { error: string; ids: string[]; problems: string[] }][] = [
    ['nothing connected', {} as Profile, ok, { error: NO_CALENDAR, ids: [], problems: [] }],
    ['only disabled DAV calendars', { dav: [{ calendars: [{ enabled: false }] }] } as Profile, ok, { error: NO_CALENDAR, ids: [], problems: [] }],
    ['both sources', { ...KABRIX, ...DAV }, ok, { error: '', ids: ['k1', 'u1'], problems: ['Domov: 404'] }],
    ['both failing', { ...KABRIX, ...DAV }, bad, { error: '', ids: [], problems: ['Kabrix: nedostupný', 'CalDAV: timeout'] }],
  ]
  it.each(cases)('%s', async (_, p, api, want) => {
    const r = await load_calendar(p, ['2026-03-01', '2026-03-31'], api)
    expect({ error: r.error, ids: r.events.map((e) => e.id), problems: r.problems }).toEqual(want)
  })

  it('maps a CalDAV event into the companion shape', async () => {
    const r = await load_calendar(DAV, ['a', 'b'], ok)
    expect(r.events[0]).toEqual({
      id: 'u1', zdroj: 'Práca', nazov: 'Porada', datum: '2026-03-02', datum_do: null, cas: '09:00', cas_do: '10:00',
      cely_den: false, farba: null, poznamka: null, miesto: null, odkaz: null,
    })
  })
})

describe('load_range', () => {
  const now = new Date(2026, 2, 15, 23, 30)
  const cases: [[string, string] | null, [string, string]][] = [
    [null, ['2026-03-14', '2026-05-14']],
    [['2026-02-23', '2026-04-05'], ['2026-02-23', '2026-05-14']],
    [['2026-01-01', '2026-12-31'], ['2026-01-01', '2026-12-31']],
  ]
  it.each(cases)('%j', (shown, want) => expect(load_range(now, shown)).toEqual(want))
})
