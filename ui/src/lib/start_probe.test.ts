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
    const report = vi.fn(() => Promise.resolve(null))
    const mark = vi.spyOn(globalThis.performance, 'mark')
    report_first_list(0, report)
    vi.runAllTimers()
    expect(report).not.toHaveBeenCalled()
    report_first_list(12, report)
    expect(report).not.toHaveBeenCalled()
    vi.runAllTimers()
    expect(report).toHaveBeenCalledTimes(1)
    expect(mark.mock.calls).toEqual([[FIRST_LIST_MARK]])
    report_first_list(40, report)
    vi.runAllTimers()
    expect(report).toHaveBeenCalledTimes(1)
  })

  it('a refused report is swallowed', async () => {
    const report = vi.fn(() => Promise.reject(new Error('nie')))
    report_first_list(1, report)
    vi.runAllTimers()
    await Promise.resolve()
    expect(report).toHaveBeenCalledTimes(1)
  })
})
