import { describe, expect, it } from 'vitest'
import { needed_from_first } from './on_demand'

// A shared value of the kind the window's parts follow: a subscription hands over the value at once.
function shared(start: string | null = null) {
  let value = start
  const listeners = new Set<(v: string | null) => void>()
  return {
    set(v: string | null) {
      value = v
      listeners.forEach((l) => l(v))
    },
    follow(l: (v: string | null) => void) {
      listeners.add(l)
      l(value)
      return () => void listeners.delete(l)
    },
    listeners,
  }
}

describe('a part mounted with its first use', () => {
  it.each([
    { name: 'set before the window watches', start: 'a', sets: [], needed: true },
    { name: 'set later', start: null, sets: ['a'], needed: true },
    { name: 'cleared and never set', start: null, sets: [null, null], needed: false },
    { name: 'set, then cleared: stays mounted', start: null, sets: ['a', null], needed: true },
  ])('$name', ({ start, sets, needed }) => {
    const s = shared(start)
    const d = needed_from_first(s.follow)
    for (const v of sets) s.set(v)
    expect(d.needed.value).toBe(needed)
    // Once needed, the window no longer listens: the part follows the value itself.
    expect(s.listeners.size).toBe(needed ? 0 : 1)
  })

  it('stop before any use ends the watch, and nothing mounts after it', () => {
    const s = shared()
    const d = needed_from_first(s.follow)
    d.stop()
    s.set('a')
    expect(d.needed.value).toBe(false)
    expect(s.listeners.size).toBe(0)
  })
})
