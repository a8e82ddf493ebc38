import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { SCENE_WAIT, SHELL_WAIT, useWindowStart } from './window_start'
import { useDemoSwitch } from './demo_switch'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

interface Asked {
  rows?: Promise<unknown> | null
}

function host(scene: string, asked: Asked | undefined) {
  const done: string[] = []
  const paints: (() => void)[] = []
  const start = useWindowStart<Asked>({
    started: async () => (done.push('started'), { scene, asked }),
    answered: () => done.push('answered'),
    load: async (a) => void done.push(a && a === asked ? 'load asked' : 'load anew'),
    later: (fn, ms) => setTimeout(fn, ms),
    afterPaint: (fn) => paints.push(fn),
    painted: () => done.push('painted'),
    stage: (s) => done.push(`scene ${s}`),
  })
  return { done, paints, start }
}

it('shows the shell with the first rows, and asks for the rest only after the first paint', async () => {
  let rowsIn!: (r: unknown) => void
  const asked = { rows: new Promise((r) => (rowsIn = r)) }
  const { done, paints, start } = host('', asked)
  await start.run()
  expect(done).toEqual(['started', 'answered', 'load asked'])
  expect(start.shellShown.value).toBe(false)
  rowsIn([])
  await Promise.resolve()
  await Promise.resolve()
  expect(start.shellShown.value).toBe(true)
  expect(done).not.toContain('painted')
  paints.splice(0).forEach((fn) => fn())
  expect(done).toEqual(['started', 'answered', 'load asked', 'painted'])
})

it('shows the shell after its wait when the rows are slow, and stages a scene after the window settled', async () => {
  const { done, start } = host('citanie', { rows: new Promise(() => {}) })
  await start.run()
  vi.advanceTimersByTime(SHELL_WAIT - 1)
  expect(start.shellShown.value).toBe(false)
  vi.advanceTimersByTime(1)
  expect(start.shellShown.value).toBe(true)
  expect(done).not.toContain('scene citanie')
  vi.advanceTimersByTime(SCENE_WAIT)
  expect(done).toContain('scene citanie')
})

it('loads anew when the start asked of the wrong side, and stages no empty scene', async () => {
  const { done, start } = host('', undefined)
  await start.run()
  vi.advanceTimersByTime(SCENE_WAIT * 2)
  expect(done).toEqual(['started', 'answered', 'load anew'])
  await Promise.resolve()
  expect(start.shellShown.value).toBe(true)
})

it('the demonstration switch turns the banner and loads the window again; refresh reads it', () => {
  let on = false
  const reloads: boolean[] = []
  const demo = useDemoSwitch(() => reloads.push(on), { isOn: () => on, on: () => (on = true), off: () => (on = false) })
  expect(demo.on.value).toBe(false)
  demo.start()
  expect([demo.on.value, reloads]).toEqual([true, [true]])
  demo.stop()
  expect([demo.on.value, reloads]).toEqual([false, [true, false]])
  on = true
  demo.refresh()
  expect(demo.on.value).toBe(true)
  expect(reloads).toHaveLength(2)
})
