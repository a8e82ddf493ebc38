import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { TOAST_MS, useToasts } from './toasts'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

it('a toast that replaces another stays its full time, and dispose stops every timer', () => {
  const t = useToasts()
  t.toast('Archivované')
  vi.advanceTimersByTime(TOAST_MS - 100)
  t.toast('Odoslané')
  vi.advanceTimersByTime(200)
  expect(t.text.value).toBe('Odoslané')
  vi.advanceTimersByTime(TOAST_MS - 200)
  expect(t.text.value).toBe('')
  t.toast('Zrušené')
  t.dispose()
  vi.advanceTimersByTime(TOAST_MS)
  expect(t.text.value).toBe('Zrušené')
})

it("a failure the window's places show raises no toast of it; another text still does", () => {
  const t = useToasts((text) => text.includes('disk je plný'))
  t.toast('Neuložené: disk je plný')
  expect(t.text.value).toBe('')
  t.toast('Archivované')
  expect(t.text.value).toBe('Archivované')
  t.dispose()
})
