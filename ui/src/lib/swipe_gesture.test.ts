import { describe, expect, it } from 'vitest'
import { SWIPE_LEFT_DEFAULT, SWIPE_RIGHT_DEFAULT, parse_swipe_setting, type SwipeSetting } from './swipe'
import {
  button_width, closed, closing, end, idle, move, side_of, start, wheel, type GestureState, type Sides,
} from './swipe_gesture'

const sides = (right: string, left: string): Sides => ({
  right: side_of(parse_swipe_setting(right, SWIPE_RIGHT_DEFAULT)),
  left: side_of(parse_swipe_setting(left, SWIPE_LEFT_DEFAULT)),
})
const W = 400

/** Touch start at (0, 0), moves through the points, then the end. */
function drag(sd: Sides, points: [number, number][], from: GestureState = idle()) {
  let s = start(from, 'r1', 0, 0, W)
  const haptics: number[] = []
  for (const [x, y] of points) {
    const step = move(s, x, y, sd)
    if (step.haptic) haptics.push(0)
    s = step.state
  }
  const e = end(s, sd)
  if (e.haptic) haptics.push(1)
  return { before: s, ...e, haptics }
}

describe('side_of', () => {
  const cases: [SwipeSetting, string[], string | null, number][] = [
    [SWIPE_LEFT_DEFAULT, ['kos', 'hviezdicka', 'viac'], 'kos', 228],
    [SWIPE_RIGHT_DEFAULT, ['prepnut_citanie'], 'prepnut_citanie', 76],
    [{ rezim: 'akcia', akcie: ['nic'], plne: 'prva' }, [], null, 0],
    [{ rezim: 'ponuka', akcie: ['archiv'], plne: 'nic' }, ['archiv', 'viac'], null, 152],
  ]
  it.each(cases)('%j', (setting, buttons, full, width) =>
    expect(side_of(setting)).toEqual({ buttons, full, open_width: width }))
})

describe('gesture', () => {
  const cases: [string, Sides, [number, number][], unknown, number][] = [
    ['a full push left runs the first menu action and slides out', sides('', ''), [[-10, 0], [-300, 5]],
      { kind: 'full', action: 'kos', offset: -W, delay: 200 }, -W],
    ['a full push right toggles reading and returns to rest', sides('', ''), [[20, 0], [250, 0]],
      { kind: 'full', action: 'prepnut_citanie', offset: 0, delay: 160 }, 0],
    ['a full archive slides out', sides('archiv', ''), [[20, 0], [300, 0]],
      { kind: 'full', action: 'archiv', offset: W, delay: 200 }, W],
    ['60 % on a menu without full swipe snaps open', sides('', 'ponuka:kos,hviezdicka|nic'), [[-20, 0], [-240, 0]],
      { kind: 'snap', offset: -228 }, -228],
    ['past 56 px snaps open to the side width', sides('', ''), [[-20, 0], [-57, 0]], { kind: 'snap', offset: -228 }, -228],
    ['56 px or less closes', sides('', ''), [[-20, 0], [-56, 0]], { kind: 'close' }, 0],
    ['a side set to nic does not move', sides('nic', ''), [[20, 0], [300, 0]], { kind: 'close' }, 0],
    ['a vertical start abandons the gesture', sides('', ''), [[3, 20], [-300, 20]], null, 0],
    ['movement within 8 px is ignored', sides('', ''), [[8, -8]], null, 0],
    ['diagonal at exactly 1.2 is vertical', sides('', ''), [[12, 10], [-300, 10]], null, 0],
  ]
  it.each(cases)('%s', (_, sd, points, ending, offset) => {
    const r = drag(sd, points)
    expect(r.ending).toEqual(ending)
    expect(r.state.offset).toBe(offset)
    expect(r.state.run).toBeNull()
  })

  it('clamps the offset to the row width and ticks once per change of the full flag', () => {
    const r = drag(sides('', ''), [[-20, 0], [-230, 0], [-900, 0], [-100, 0], [-300, 0]])
    expect(r.haptics).toEqual([0, 0, 0, 1])
    const s = move(start(idle(), 'r1', 0, 0, W), -20, 0, sides('', '')).state
    expect(move(s, -900, 0, sides('', '')).state.offset).toBe(-W)
  })

  it('measures 320 px when the row has no width', () => {
    const s = start(idle(), 'r1', 0, 0, 0)
    expect(s.run!.width).toBe(320)
  })

  it('a push on an open row starts from its offset; a push on another row closes it', () => {
    const sd = sides('', '')
    const open = drag(sd, [[-20, 0], [-100, 0]]).state
    expect(open).toMatchObject({ open: 'r1', offset: -228 })
    const again = move(start(open, 'r1', 0, 0, W), 10, 0, sd).state
    expect(again.offset).toBe(-218)
    const other = start(open, 'r2', 0, 0, W)
    expect(other).toMatchObject({ open: 'r1', offset: 0, animate: true })
    expect(other.run!.start_offset).toBe(0)
  })

  it('closing keeps the row open until the close timer finds it at rest', () => {
    const open = drag(sides('', ''), [[-20, 0], [-100, 0]]).state
    const c = closing(open)
    expect(c).toMatchObject({ open: 'r1', offset: 0, full: false })
    expect(closed(c).open).toBeNull()
    expect(closed({ ...c, offset: -10 }).open).toBe('r1')
  })

  it('an end on a row that is no longer open does nothing', () => {
    const sd = sides('', '')
    let s = move(start(idle(), 'r1', 0, 0, W), -200, 0, sd).state
    s = { ...s, open: 'r2' }
    expect(end(s, sd).ending).toBeNull()
  })
})

describe('touchpad', () => {
  const sd = sides('', '')
  it('ignores mostly vertical scrolls unless a gesture runs, then accumulates the negative delta', () => {
    expect(wheel(idle(), 'r1', 5, 10, W, sd)).toEqual({ state: idle() })
    let st = wheel(idle(), 'r1', 30, 2, W, sd)
    expect(st.prevent).toBe(true)
    expect(st.state.offset).toBe(-30)
    st = wheel(st.state, 'r1', 2, 10, W, sd)
    expect(st.state.offset).toBe(-32)
    st = wheel(st.state, 'r1', 200, 0, W, sd)
    expect(st.state.full).toBe(true)
    expect(end(st.state, sd).ending).toEqual({ kind: 'full', action: 'kos', offset: -W, delay: 200 })
  })
})

describe('button_width', () => {
  const cases: [number, number, boolean, number][] = [[-150, 3, false, 50], [-600, 3, false, 121.6], [-300, 3, true, 300], [10, 0, false, 0]]
  it.each(cases)('%d over %d', (offset, n, full, want) => expect(button_width(offset, n, full)).toBe(want))
})
