import { describe, expect, it } from 'vitest'
import { LEAVE_QUESTION, guard_unsent } from './leave_guard'

type Hooked = Window & { __tarvionMayClose?: () => Promise<boolean> }

function unload(win: EventTarget) {
  const e = new Event('beforeunload', { cancelable: true }) as BeforeUnloadEvent
  // A page's own event has a settable return value; a bare Event has only a getter.
  Object.defineProperty(e, 'returnValue', { value: undefined, writable: true })
  win.dispatchEvent(e)
  return e.defaultPrevented
}

describe('guard_unsent', () => {
  it('holds a reload and asks before a native close only while text is unsent', async () => {
    const win = new EventTarget() as Hooked
    let unsent = false
    const asked: string[] = []
    let answer = false
    const off = guard_unsent(() => unsent, win, async (q) => (asked.push(q.nadpis), answer))
    expect(unload(win)).toBe(false)
    expect(await win.__tarvionMayClose!()).toBe(true)
    expect(asked).toEqual([])
    unsent = true
    expect(unload(win)).toBe(true)
    expect(await win.__tarvionMayClose!()).toBe(false)
    answer = true
    expect(await win.__tarvionMayClose!()).toBe(true)
    expect(asked).toEqual([LEAVE_QUESTION.nadpis, LEAVE_QUESTION.nadpis])
    off()
    expect(unload(win)).toBe(false)
    expect(win.__tarvionMayClose).toBeUndefined()
  })
})
