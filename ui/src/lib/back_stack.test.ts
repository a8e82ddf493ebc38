// @vitest-environment jsdom
import { expect, it } from 'vitest'
import { back_stack } from './back_stack'

const backEvent = () => window.dispatchEvent(new PopStateEvent('popstate'))

it('the back action closes the newest overlay first', () => {
  const closed: string[] = []
  const s = back_stack(window, () => true)
  s.open('drawer', () => closed.push('drawer'))
  s.open('reader', () => closed.push('reader'))
  backEvent()
  expect(closed).toEqual(['reader'])
  backEvent()
  expect(closed).toEqual(['reader', 'drawer'])
  s.dispose()
})

it('an overlay closed by other means steps back once and ignores that back event', () => {
  const closed: string[] = []
  const s = back_stack(window, () => true)
  const before = history.length
  s.open('drawer', () => closed.push('drawer'))
  expect(history.length).toBe(before + 1)
  s.closed('drawer')
  backEvent() // the event caused by the step back
  expect(closed).toEqual([])
  s.dispose()
})

it('adds nothing on a wide screen', () => {
  const s = back_stack(window, () => false)
  const before = history.length
  s.open('drawer', () => {})
  expect(history.length).toBe(before)
  s.dispose()
})
