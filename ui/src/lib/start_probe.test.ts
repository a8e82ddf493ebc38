// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FIRST_LIST_MARK, report_first_list, start_probe_reset_for_tests } from './start_probe'

describe('report_first_list', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    start_probe_reset_for_tests()
  })
  afterEach(() => vi.useRealTimers())

  it('reports once, after the frame that shows the first rows', async () => {
    const report = vi.fn((_ms: number, _phases: Record<string, number>) => Promise.resolve(null))
    const mark = vi.spyOn(globalThis.performance, 'mark')
    const now = 412.6
    vi.spyOn(globalThis.performance, 'now').mockReturnValue(now)
    report_first_list(0, report)
    vi.runAllTimers()
    expect(report).not.toHaveBeenCalled()
    report_first_list(12, report)
    expect(report).not.toHaveBeenCalled()
    vi.runAllTimers()
    expect(report).toHaveBeenCalledTimes(1)
    expect(mark.mock.calls).toEqual([[FIRST_LIST_MARK]])
    // With the page's own time of that moment, from its navigation start, and its phases.
    expect(report.mock.calls[0][0]).toBe(Math.round(now))
    report_first_list(40, report)
    vi.runAllTimers()
    expect(report).toHaveBeenCalledTimes(1)
  })

  it('tells the phases the start marked, the list in the document, its first frame and the painted list', () => {
    const report = vi.fn((_ms: number, _phases: Record<string, number>) => Promise.resolve(null))
    const clock = vi.spyOn(globalThis.performance, 'now')
    const marks = { mark: [{ name: 'tarvion-faza-riadky', startTime: 101.4 }, { name: 'ina', startTime: 5 }] } as Record<string, unknown[]>
    vi.spyOn(globalThis.performance, 'getEntriesByType').mockImplementation((t) => (marks[t] ?? []) as PerformanceEntryList)
    // The engine may paint the new rows before the next animation frame: the frame's start is
    // told apart from the moment after it, when that frame has been painted too.
    const frames: FrameRequestCallback[] = []
    vi.stubGlobal('requestAnimationFrame', (fn: FrameRequestCallback) => frames.push(fn))
    clock.mockReturnValue(130.2)
    report_first_list(3, report)
    clock.mockReturnValue(140.6)
    for (const fn of frames.splice(0)) fn(140.6)
    clock.mockReturnValue(151.7)
    vi.runAllTimers()
    vi.unstubAllGlobals()
    const phases = report.mock.calls[0][1]
    expect(phases).toEqual({ riadky: 101, 'zoznam-v-dokumente': 130, snimka: 141, zoznam: 152 })
  })

  it('a refused report is swallowed', async () => {
    const report = vi.fn(() => Promise.reject(new Error('nie')))
    report_first_list(1, report)
    vi.runAllTimers()
    await Promise.resolve()
    expect(report).toHaveBeenCalledTimes(1)
  })
})
