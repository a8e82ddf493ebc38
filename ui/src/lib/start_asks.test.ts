import { describe, expect, it } from 'vitest'
import { ask_at_start } from './start_asks'

function run(wanted: boolean, onBefore: boolean) {
  let on = onBefore
  const order: string[] = []
  const settle = ask_at_start({
    demo: () => (order.push('demo'), Promise.resolve([wanted, 'citanie'] as [boolean, string])),
    isOn: () => on,
    switchOn: () => (order.push('switch'), (on = true)),
    ask: () => (order.push('ask'), 'loads'),
  })
  return { settle, order, on: () => on }
}

describe('the start asks', () => {
  it('asks the shell and starts the loads at once, before either answer is awaited', () => {
    const r = run(false, false)
    expect(r.order).toEqual(['demo', 'ask'])
  })

  it.each([
    [false, false, 'loads', false],
    [true, true, 'loads', false],
    [false, true, 'loads', false],
    // The shell switched the demonstration on: the loads went to the real back end.
    [true, false, undefined, true],
  ])('demonstration wanted %s, on before %s: the loads handed over are %s', async (wanted, before, asked, switched) => {
    const r = run(wanted, before)
    const got = await r.settle()
    expect(got).toEqual({ scene: 'citanie', asked })
    expect(r.order.includes('switch')).toBe(switched)
    expect(r.on()).toBe(wanted || before)
  })
})
