// @vitest-environment jsdom
import { expect, it } from 'vitest'
import { STAY, back_stack } from './back_stack'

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

it('an overlay that stays open (a composer with a draft) takes its step again; only STAY keeps it', () => {
  const closed: string[] = []
  const s = back_stack(window, () => true)
  let draft = true
  s.open('reader', () => closed.push('reader'))
  s.open('drawer', () => false) // an assignment's value closes as before
  s.open('composer', () => (draft ? STAY : closed.push('composer')))
  backEvent()
  expect(closed).toEqual([])
  const length = history.length
  backEvent() // the composer again, not the drawer below it
  expect(closed).toEqual([])
  expect(history.length).toBe(length + 1)
  draft = false
  backEvent()
  expect(closed).toEqual(['composer'])
  backEvent() // the drawer
  backEvent()
  expect(closed).toEqual(['composer', 'reader'])
  s.dispose()
})
