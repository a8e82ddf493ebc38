import { describe, expect, it } from 'vitest'
import { UNDO_MS, flush_on_leave, make_undo } from './undo'

function setup() {
  const timers: { fn: () => void; ms: number; live: boolean }[] = []
  const texts: string[] = []
  const log: string[] = []
  const undo = make_undo((t) => texts.push(t), {
    set: (fn, ms) => timers.push({ fn, ms, live: true }) - 1,
    clear: (id) => (timers[id as number].live = false),
  })
  const push = (name: string) => undo.push({ text: name, run: () => log.push(`run ${name}`), restore: () => log.push(`restore ${name}`) })
  const fire = () => timers.filter((t) => t.live).forEach((t) => ((t.live = false), t.fn()))
  return { undo, timers, texts, log, push, fire }
}

describe('make_undo', () => {
  const cases: [string, (s: ReturnType<typeof setup>) => void, string[], string][] = [
    ['the timer sends it', (s) => { s.push('a'); s.fire() }, ['run a'], ''],
    ['"Späť" restores and sends nothing', (s) => { s.push('a'); s.undo.cancel(); s.fire() }, ['restore a'], ''],
    ['a newer action sends the older one first', (s) => { s.push('a'); s.push('b') }, ['run a'], 'b'],
    ['leaving sends it once', (s) => { s.push('a'); s.undo.flush(); s.undo.flush(); s.fire() }, ['run a'], ''],
    ['"Späť" without a pending action does nothing', (s) => { s.undo.cancel() }, [], ''],
  ]
  it.each(cases)('%s', (_, act, log, text) => {
    const s = setup()
    act(s)
    expect(s.log).toEqual(log)
    expect(s.undo.text()).toBe(text)
  })

  it('waits five seconds and reports the toast text', () => {
    const s = setup()
    s.push('Archivované')
    s.fire()
    expect(s.timers[0].ms).toBe(UNDO_MS)
    expect(s.texts).toEqual(['Archivované', ''])
  })
})

describe('flush_on_leave', () => {
  it('gives the shell a hook that resolves once the pending action has been answered', async () => {
    const log: string[] = []
    const undo = make_undo(() => {})
    const win = new EventTarget() as Window & { __tarvionFlush?: () => Promise<void> }
    const off = flush_on_leave(undo, new EventTarget() as Document, win)
    let answer = () => {}
    undo.push({ text: 'a', run: () => new Promise<void>((r) => (answer = () => (log.push('answered'), r()))), restore: () => {} })
    const done = win.__tarvionFlush!().then(() => log.push('flushed'))
    answer()
    await done
    expect(log).toEqual(['answered', 'flushed'])
    off()
    expect(win.__tarvionFlush).toBeUndefined()
  })

  it('sends the pending action when the page hides or goes', () => {
    for (const ev of ['visibilitychange', 'pagehide', 'beforeunload']) {
      const s = setup()
      const doc = new EventTarget() as Document & { visibilityState: string }
      Object.defineProperty(doc, 'visibilityState', { value: 'hidden' })
      const win = new EventTarget() as Window
      const off = flush_on_leave(s.undo, doc, win)
      s.push('a')
      ;(ev === 'visibilitychange' ? doc : win).dispatchEvent(new Event(ev))
      expect(s.log).toEqual(['run a'])
      off()
      s.push('b')
      ;(ev === 'visibilitychange' ? doc : win).dispatchEvent(new Event(ev))
      expect(s.log).toEqual(['run a'])
    }
  })
})
