import { describe, expect, it } from 'vitest'
import {
  compare_sk,
  format_date_time,
  format_list_date,
  format_size,
  format_snooze_time,
  initials,
  next_full_hour_input,
  sk_count,
  file_count,
  preset_time,
  message_count,
  thread_size_title,
  contacts_on_device,
  sk_plural,
  snooze_presets,
  accountCountText,
} from './format'

// Local dates, so the tests hold in every time zone. 2026-01-05 is a Monday.
const d = (day: number, h: number, m = 0) => new Date(2026, 0, day, h, m)

describe('snooze_presets', () => {
  const cases: [string, Date, [string, Date][]][] = [
    ['Monday 14:59', d(5, 14, 59), [
      ['Neskôr dnes', d(5, 18)], ['Zajtra ráno', d(6, 8)], ['Tento víkend', d(10, 9)], ['Budúci týždeň', d(12, 8)]]],
    ['Monday 15:00: three hours on', d(5, 15), [
      ['Neskôr dnes', d(5, 18)], ['Zajtra ráno', d(6, 8)], ['Tento víkend', d(10, 9)], ['Budúci týždeň', d(12, 8)]]],
    ['Thursday 21:30: later today would be tomorrow', d(8, 21, 30), [
      ['Zajtra ráno', d(9, 8)], ['Tento víkend', d(10, 9)], ['Budúci týždeň', d(12, 8)]]],
    ['Friday: no weekend', d(9, 10), [['Neskôr dnes', d(9, 18)], ['Zajtra ráno', d(10, 8)], ['Budúci týždeň', d(12, 8)]]],
    ['Saturday', d(10, 10), [['Neskôr dnes', d(10, 18)], ['Zajtra ráno', d(11, 8)], ['Budúci týždeň', d(12, 8)]]],
    ['Sunday: next week is tomorrow', d(11, 10), [['Neskôr dnes', d(11, 18)], ['Zajtra ráno', d(12, 8)], ['Budúci týždeň', d(12, 8)]]],
  ]
  it.each(cases)('%s', (_name, now, want) => {
    expect(snooze_presets(now).map((c) => [c.l, c.t])).toEqual(want)
  })
})

describe('format_snooze_time', () => {
  const now = d(5, 9)
  it.each([
    [d(5, 18), 'dnes 18:00'],
    [d(6, 8, 5), 'zajtra 08:05'],
  ])('%s', (t, want) => expect(format_snooze_time(t, now)).toBe(want))
  it('names the weekday further ahead', () => {
    const text = format_snooze_time(d(10, 9), now)
    expect(text).toMatch(/^so\.? 10\. ?1\.? 09:00$/)
  })
})

it('next_full_hour_input rounds up to the next full hour', () => {
  expect(next_full_hour_input(new Date(2026, 11, 31, 23, 40, 12, 5))).toBe('2027-01-01T00:00')
  expect(next_full_hour_input(new Date(2026, 2, 4, 9, 0))).toBe('2026-03-04T10:00')
})

describe('format_list_date', () => {
  const now = d(20, 12)
  it.each([
    ['', ''],
    ['not a date', 'not a date'],
    [new Date(2026, 0, 20, 7, 3).toISOString(), '07:03'],
    [new Date(2026, 2 - 2, 5, 10).toISOString(), '5. 1.'],
    [new Date(2025, 2, 5, 10).toISOString(), '5. 3. 2025'],
  ])('%j', (input, want) => expect(format_list_date(input, now)).toBe(want))
})

// The list's dates and the footer's title are written without a date formatter; they must read
// exactly as the Slovak locale writes them (the same spaces, no zero before a day, a month or an hour).
describe('hand-written Slovak dates', () => {
  const moments = [
    new Date(2025, 0, 5, 9, 7, 3),
    new Date(2025, 8, 30, 0, 0, 0),
    new Date(2024, 1, 29, 23, 59, 59),
    new Date(2026, 9, 1, 12, 30, 5),
    new Date(2026, 11, 31, 7, 5, 40),
    new Date(1999, 10, 11, 10, 11, 12),
  ]
  const sk = (o: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat('sk-SK', o)
  it.each(moments)('%s', (m) => {
    const otherDaySameYear = new Date(m.getFullYear(), m.getMonth(), m.getDate() === 1 ? 2 : 1)
    const nextYear = new Date(m.getFullYear() + 1, 0, 1)
    expect(format_list_date(m.toISOString(), otherDaySameYear)).toBe(sk({ day: 'numeric', month: 'numeric' }).format(m))
    expect(format_list_date(m.toISOString(), nextYear)).toBe(sk({ day: 'numeric', month: 'numeric', year: 'numeric' }).format(m))
    expect(format_date_time(m)).toBe(m.toLocaleString('sk-SK'))
  })
})

it('compare_sk orders in the Slovak alphabet (ch after h)', () => {
  expect(['chata', 'izba', 'hora', 'cesta'].sort(compare_sk)).toEqual(['cesta', 'hora', 'chata', 'izba'])
})

describe('format_size', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 kB'],
    [1536, '2 kB'],
    [1048575, '1024 kB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('%i', (n, want) => expect(format_size(n)).toBe(want))
})

describe('initials', () => {
  it.each([
    ['Jana Kováčová', 'x@y', 'JK'],
    ['  ', 'marek.hudec@firma.sk', 'MH'],
    ['', 'info@firma.sk', 'IF'],
    ['Madonna', '', 'MA'],
    ['', '', '?'],
    ['peter_maly', '', 'PM'],
    ['ľudo-šťastný', '', 'ĽŠ'],
  ])('%j %j', (name, addr, want) => expect(initials(name, addr)).toBe(want))
})

describe('preset_time', () => {
  const now = new Date(2026, 11, 5, 10, 0)
  // The label already names the day: the time beside it does not say it twice ("Neskôr dnes dnes 18:00").
  it.each([
    ['Neskôr dnes', new Date(2026, 11, 5, 18, 0), '18:00'],
    ['Zajtra ráno', new Date(2026, 11, 6, 8, 0), '08:00'],
    ['Budúci týždeň', new Date(2026, 11, 6, 8, 0), 'zajtra 08:00'],
    ['Tento víkend', new Date(2026, 11, 5, 18, 0), 'dnes 18:00'],
  ])('%s', (label, t, want) => expect(preset_time(label, t, now)).toBe(want))
})

describe('sk_plural', () => {
  it.each([
    [0, '0 kontaktov'], [1, '1 kontakt'], [2, '2 kontakty'], [3, '3 kontakty'], [4, '4 kontakty'], [5, '5 kontaktov'], [11, '11 kontaktov'],
  ])('%i', (n, want) => expect(sk_count(n, 'kontakt', 'kontakty', 'kontaktov')).toBe(want))
  // The counted texts of the screen, at each form's edges (21 and 22 take the many form in Slovak).
  it.each([
    [0, '0 správ', '0 správ vo vlákne', 'Kabrix: 0 nových upozornení', 'v zariadení je 0 kontaktov'],
    [1, '1 správa', '1 správa vo vlákne', 'Kabrix: 1 nové upozornenie', 'v zariadení je 1 kontakt'],
    [2, '2 správy', '2 správy vo vlákne', 'Kabrix: 2 nové upozornenia', 'v zariadení sú 2 kontakty'],
    [4, '4 správy', '4 správy vo vlákne', 'Kabrix: 4 nové upozornenia', 'v zariadení sú 4 kontakty'],
    [5, '5 správ', '5 správ vo vlákne', 'Kabrix: 5 nových upozornení', 'v zariadení je 5 kontaktov'],
    [21, '21 správ', '21 správ vo vlákne', 'Kabrix: 21 nových upozornení', 'v zariadení je 21 kontaktov'],
    [22, '22 správ', '22 správ vo vlákne', 'Kabrix: 22 nových upozornení', 'v zariadení je 22 kontaktov'],
    [25, '25 správ', '25 správ vo vlákne', 'Kabrix: 25 nových upozornení', 'v zariadení je 25 kontaktov'],
  ])('%i', (n, messages, thread, kabrix, contacts) => {
    expect(message_count(n)).toBe(messages)
    expect(thread_size_title(n)).toBe(thread)
    expect(`Kabrix: ${sk_count(n, 'nové upozornenie', 'nové upozornenia', 'nových upozornení')}`).toBe(kabrix)
    expect(contacts_on_device(n)).toBe(contacts)
  })
  it.each([[1, '1 súbor'], [2, '2 súbory'], [5, '5 súborov'], [22, '22 súborov']])('%i files', (n, want) => expect(file_count(n)).toBe(want))
  it('is the one rule of every count word', () => {
    expect(sk_plural(3, 'účet', 'účty', 'účtov')).toBe('účty')
    expect(accountCountText(0)).toBe('0 účtov')
  })
})
