import { describe, expect, it } from 'vitest'
import { item_date, item_rows, linked_item, notif_time, priority_color, status_color, type KabrixPolozka } from './notifications'

describe('notifications', () => {
  const links: [string | null, ReturnType<typeof linked_item>][] = [
    ['https://k.example/ulohy?task=12', { typ: 'task', id: 12 }],
    ['https://k.example/x?a=1&ticket=7#top', { typ: 'ticket', id: 7 }],
    ['https://k.example/ulohy?task=12a', null],
    ['https://k.example/ulohy?task=abc', null],
    ['https://k.example/ulohy?mytask=12', null],
    ['https://k.example/ulohy/12', null],
    [null, null],
  ]
  it.each(links)('%s', (odkaz, want) => expect(linked_item(odkaz)).toEqual(want))

  it('reads times without a zone as UTC and keeps unreadable item dates', () => {
    const local = new Date(Date.UTC(2026, 0, 5, 8, 0))
    const hm = `${String(local.getHours()).padStart(2, '0')}:${String(local.getMinutes()).padStart(2, '0')}`
    expect(notif_time('2026-01-05 08:00:00')).toContain(hm)
    expect(notif_time(null)).toBe('')
    expect(item_date('2026-01-05T08:00:00')).toContain('2026')
    expect(item_date('zajtra')).toBe('zajtra')
  })

  it('item rows show only what is set, named by the kind', () => {
    const p = {
      id: 3, typ: 'ticket', nazov: 'T', stav: null, priorita: null, termin: null, projekt: 'Servis', riesitel: null, popis: null,
      firma: 'Alfa', osoba: 'Eva', email: 'eva@alfa.example', odkaz: null, vytvorene: null, spravy: [], suvisiace: [],
    } as KabrixPolozka
    expect(item_rows(p)).toEqual([['Firma', 'Alfa'], ['Osoba', 'Eva · eva@alfa.example'], ['Zaradenie', 'Servis']])
    expect(item_rows({ ...p, typ: 'task', email: null }).map((r) => r.join(':'))).toEqual(['Firma:Alfa', 'Osoba:Eva', 'Projekt:Servis'])
  })
})

it('work-item status and priority chips have their colours, grey for the unknown', () => {
  expect(['new', 'nove', 'open', 'todo', 'in_progress', 'in-progress', 'waiting', 'pending', 'resolved', 'done', 'closed', 'cancelled', 'iné'].map(status_color)).toEqual([
    '#2563EB', '#2563EB', '#2563EB', '#6B7280', '#D97706', '#D97706', '#7C3AED', '#7C3AED', '#059669', '#059669', '#6B7280', '#6B7280', '#6B7280',
  ])
  expect(['urgent', 'high', 'medium', 'low', 'Urgent', 'x'].map(priority_color)).toEqual(['#DC2626', '#EA580C', '#0891B2', '#6B7280', '#DC2626', '#6B7280'])
})
