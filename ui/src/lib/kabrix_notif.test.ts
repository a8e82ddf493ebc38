import { describe, expect, it } from 'vitest'
import type { KabrixNotifikacia } from './api_types'
import { NOT_PAIRED, make_notif_loader, new_notif_view } from './kabrix_notif'
import type { Profile } from './types'

const entry = (id: number): KabrixNotifikacia => ({ id, nova: false, nazov: `Úloha ${id}` })

function loader(answer: () => Promise<unknown>, profile: Profile = { kabrix: { url: 'https://k.example' } }, now = 0) {
  let asked = 0
  const view = new_notif_view()
  const load = make_notif_loader({
    api: { kabrixNotifikacie: () => (asked++, answer() as Promise<KabrixNotifikacia[]>) },
    profile: () => profile,
    view,
    notify: async () => true,
    toast: () => {},
    now: () => now,
  })
  return { load, view, asked: () => asked }
}

describe('companion notification loader', () => {
  it('loads nothing without a companion address', async () => {
    const l = loader(async () => [entry(1)], { kabrix: { url: '' } })
    await l.load('view')
    expect([l.view.error, l.view.items, l.view.checkedAt, l.asked()]).toEqual([NOT_PAIRED, [], null, 0])
  })

  it('keeps the first 50 entries of the answered array and the check time, or the error text', async () => {
    const now = new Date(2026, 0, 5).getTime()
    let answer: () => Promise<unknown> = async () => Array.from({ length: 60 }, (_, i) => entry(i))
    const l = loader(() => answer(), undefined, now)
    await l.load('view')
    expect([l.view.error, l.view.items.length, l.view.items[49].id, l.view.checkedAt]).toEqual(['', 50, 49, new Date(now)])
    answer = () => Promise.reject('Kabrix: HTTP 500')
    await l.load('view')
    // A failed load keeps what the last one showed.
    expect([l.view.error, l.view.items.length, l.view.loading]).toEqual(['Kabrix: HTTP 500', 50, false])
  })

  it('an answer that is not an array shows no entries', async () => {
    const l = loader(async () => ({ notifikacie: [entry(1)] }))
    await l.load('view')
    expect([l.view.error, l.view.items]).toEqual(['', []])
  })
})
