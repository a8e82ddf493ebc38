// The swipe gesture of the message list as a pure state machine: the list feeds it touch and
// touchpad events and acts on what it answers (prevent scrolling, a haptic tick, an animation,
// an action to run after the slide). Timers stay with the caller so the rules can be tested alone.

import type { SwipeActionId, SwipeSetting } from './swipe'

export type SwipeButton = SwipeActionId | 'viac'

export interface Side {
  buttons: SwipeButton[]
  full: SwipeActionId | null
  open_width: number
}

/** Right = a push to the right (positive offset), left = a push to the left. */
export interface Sides {
  right: Side
  left: Side
}

export const BUTTON_PX = 76
// 1.6 × a button, written out so the figure is exact
export const MAX_BUTTON_PX = 121.6
export const LOCK_PX = 8
export const FULL_RATIO = 0.55
export const SNAP_PX = 56
export const DEFAULT_WIDTH = 320
export const WHEEL_PAUSE_MS = 140
export const SLIDE_MS = 200
export const RETURN_MS = 160
export const CLOSE_MS = 220
const SLIDING: SwipeActionId[] = ['archiv', 'kos', 'presunut', 'odlozit']

export function side_of(s: SwipeSetting): Side {
  const first = s.akcie[0]
  if (!first || first === 'nic') return { buttons: [], full: null, open_width: 0 }
  const buttons: SwipeButton[] = s.rezim === 'ponuka' ? [...s.akcie, 'viac'] : [first]
  const full = s.rezim === 'ponuka' && s.plne === 'nic' ? null : first
  return { buttons, full, open_width: buttons.length * BUTTON_PX }
}

interface Run {
  key: string
  x: number
  y: number
  width: number
  axis: 'h' | 'v' | null
  start_offset: number
  acc: number
}

export interface GestureState {
  open: string | null
  offset: number
  animate: boolean
  full: boolean
  run: Run | null
}

export const idle = (): GestureState => ({ open: null, offset: 0, animate: false, full: false, run: null })

export interface Step {
  state: GestureState
  prevent?: boolean
  haptic?: boolean
}

export type Ending =
  | { kind: 'full'; action: SwipeActionId; offset: number; delay: number }
  | { kind: 'snap'; offset: number }
  | { kind: 'close' }

const side_for = (sides: Sides, offset: number): Side => (offset > 0 ? sides.right : sides.left)

/** Closing: back to 0 with animation; the row stays the open one until the close timer checks it. */
export function closing(s: GestureState): GestureState {
  return { ...s, offset: 0, animate: true, full: false }
}

/** The close timer: the row is no longer open when it is still at rest. */
export function closed(s: GestureState): GestureState {
  return s.offset === 0 ? { ...s, open: null } : s
}

export function start(s: GestureState, key: string, x: number, y: number, width: number): GestureState {
  const base = s.open !== null && s.open !== key ? closing(s) : s
  const start_offset = base.open === key ? base.offset : 0
  return { ...base, run: { key, x, y, width: width > 0 ? width : DEFAULT_WIDTH, axis: null, start_offset, acc: 0 } }
}

function apply(s: GestureState, run: Run, dx: number, sides: Sides): Step {
  let offset = run.start_offset + dx
  if (side_for(sides, offset).buttons.length === 0) offset = 0
  offset = Math.max(-run.width, Math.min(run.width, offset))
  const full = !!side_for(sides, offset).full && Math.abs(offset) > FULL_RATIO * run.width
  return {
    state: { ...s, open: run.key, offset, full, animate: false, run },
    prevent: true,
    haptic: full !== s.full,
  }
}

export function move(s: GestureState, x: number, y: number, sides: Sides): Step {
  const run = s.run
  if (!run || run.axis === 'v') return { state: s }
  const dx = x - run.x
  const dy = y - run.y
  if (run.axis === null) {
    if (Math.abs(dx) <= LOCK_PX && Math.abs(dy) <= LOCK_PX) return { state: s }
    if (!(Math.abs(dx) > 1.2 * Math.abs(dy))) return { state: { ...s, run: null } }
  }
  return apply(s, { ...run, axis: 'h' }, dx, sides)
}

/** A touchpad scroll event; the caller ends the gesture WHEEL_PAUSE_MS after the last one that counted. */
export function wheel(s: GestureState, key: string, dx: number, dy: number, width: number, sides: Sides): Step {
  if (Math.abs(dx) <= Math.abs(dy) && !s.run) return { state: s }
  const begun = s.run && s.run.key === key ? s : start(s, key, 0, 0, width)
  const run = { ...begun.run!, axis: 'h' as const, acc: begun.run!.acc - dx }
  return apply(begun, run, run.acc, sides)
}

/** Touch end or cancel, or the pause after the last scroll event. */
export function end(s: GestureState, sides: Sides): { state: GestureState; ending: Ending | null; haptic?: boolean } {
  const run = s.run
  const done = { ...s, run: null }
  if (!run || run.axis !== 'h' || s.open !== run.key) return { state: done, ending: null }
  const side = side_for(sides, s.offset)
  if (side.full && Math.abs(s.offset) > FULL_RATIO * run.width) {
    const slide = SLIDING.includes(side.full)
    const offset = slide ? Math.sign(s.offset) * run.width : 0
    return {
      state: { ...done, offset, animate: true },
      ending: { kind: 'full', action: side.full, offset, delay: slide ? SLIDE_MS : RETURN_MS },
      haptic: true,
    }
  }
  if (Math.abs(s.offset) > SNAP_PX) {
    const offset = Math.sign(s.offset) * side.open_width
    return { state: { ...done, offset, animate: true, full: false }, ending: { kind: 'snap', offset } }
  }
  return { state: closing(done), ending: { kind: 'close' } }
}

/** Width of each revealed button: the full flag shows only the first, filling the strip. */
export function button_width(offset: number, count: number, full: boolean): number {
  if (full) return Math.abs(offset)
  return count > 0 ? Math.min(MAX_BUTTON_PX, Math.abs(offset) / count) : 0
}
