import { expect, it } from 'vitest'
import { failure_places, report_failure } from './failure_places'
import { CallError, error_kind } from './bridge'

const disk = new CallError('disk je plný — uvoľni miesto na disku', 'bez_miesta', 'disk_plny')
const late = new CallError('server neodpovedal včas', 'nedostupne', 'cas_vyprsal')
const full = (e: unknown) => error_kind(e) === 'bez_miesta'

// Each window keeps its own places and what they showed: a second window (a test's, a reload's)
// neither takes the first one's failures nor hides its toasts.
it('a window has its own places and its own shown texts', () => {
  const one = new EventTarget()
  const two = new EventTarget()
  const a = failure_places(one)
  const b = failure_places(two)
  const took: string[] = []
  a.add((e) => (took.push('a'), full(e)))
  expect(report_failure(disk, two)).toBe(false)
  expect(took).toEqual([])
  expect(b.shownInPlace('Neuložené: disk je plný — uvoľni miesto na disku')).toBe(false)
  expect(report_failure(disk, one)).toBe(true)
  expect(a.shownInPlace('Neuložené: disk je plný — uvoľni miesto na disku')).toBe(true)
  expect(b.shownInPlace('Neuložené: disk je plný — uvoľni miesto na disku')).toBe(false)
  a.dispose()
  b.dispose()
})

it('a failure goes to the first place that takes it; a removed place and a gone window take none', () => {
  const win = new EventTarget()
  const places = failure_places(win)
  const seen: string[] = []
  places.add(() => (seen.push('first'), false))
  const remove = places.add((e) => (seen.push('second'), full(e)))
  places.add(() => (seen.push('third'), true))
  expect(report_failure(late, win)).toBe(true)
  expect(seen).toEqual(['first', 'second', 'third'])
  seen.length = 0
  expect(report_failure(disk, win)).toBe(true)
  expect(seen).toEqual(['first', 'second'])
  expect(places.shownInPlace('server neodpovedal včas')).toBe(true)
  remove()
  places.dispose()
  seen.length = 0
  expect(report_failure(disk, win)).toBe(false)
  expect(seen).toEqual([])
  expect(report_failure(disk, undefined)).toBe(false)
})

it('keeps the last eight texts taken, no empty one', () => {
  const win = new EventTarget()
  const places = failure_places(win)
  places.add(() => true)
  for (let i = 0; i < 9; i++) report_failure(new CallError(`chyba číslo ${i}.`, 'ine'), win)
  expect(places.shownInPlace('chyba číslo 0.')).toBe(false)
  expect(places.shownInPlace('… chyba číslo 1. …')).toBe(true)
  expect(places.shownInPlace('chyba číslo 8.')).toBe(true)
  report_failure(new CallError('', 'ine'), win)
  expect(places.shownInPlace('čokoľvek')).toBe(false)
  places.dispose()
})
