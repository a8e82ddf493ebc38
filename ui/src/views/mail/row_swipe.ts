// A list row's swipe: the gesture's state (finger, trackpad or wheel), the strip of buttons
// behind the open row, the row's offset, and the action of a swipe carried all the way.

import { computed, onBeforeUnmount, shallowRef } from 'vue'
import { api } from '../../lib/api'
import {
  CLOSE_MS, WHEEL_PAUSE_MS, button_width, closed, closing, end, idle, move, start, wheel,
  type Ending, type GestureState, type Sides, type SwipeButton,
} from '../../lib/swipe_gesture'
import type { ListRow } from '../../lib/types'
import { swipe_button } from './list_item'

const NO_SIDES: Sides = { right: { buttons: [], full: null, open_width: 0 }, left: { buttons: [], full: null, open_width: 0 } }

/** The buttons behind the open row, on the side it was swiped away from. */
interface Strip { side: 'left' | 'right'; color: string; buttons: { id: SwipeButton; icon: string; label: string; color: string; width: number }[] }

export interface RowSwipeHost {
  /** The buttons of each direction (none when not given). */
  sides: () => Sides | undefined
  /** The row an event happened on, with its key. */
  rowOf: (e: Event) => { key: string; row: ListRow } | null
  rowAt: (key: string) => ListRow | undefined
  /** A button was chosen, or a swipe carried all the way. */
  swiped: (row: ListRow, action: SwipeButton) => void
}

export function useRowSwipe(host: RowSwipeHost) {
  const g = shallowRef<GestureState>(idle())
  let wheelTimer = 0
  const sides = () => host.sides() ?? NO_SIDES

  function closeRow() {
    g.value = closing(g.value)
    setTimeout(() => (g.value = closed(g.value)), CLOSE_MS)
  }
  /** Leaves a row open on the buttons of one swipe direction, as a short swipe does. */
  function showSwipe(key: string, direction: 'left' | 'right') {
    const side = direction === 'left' ? sides().left : sides().right
    g.value = { open: key, offset: (direction === 'left' ? -1 : 1) * side.open_width, animate: true, full: false, run: null }
  }
  function tick(druh: number) {
    void api.haptika(druh).catch(() => {})
  }
  function finish(ending: Ending | null, row: ListRow | undefined) {
    if (!ending) return
    if (ending.kind === 'close') setTimeout(() => (g.value = closed(g.value)), CLOSE_MS)
    if (ending.kind === 'full' && row) {
      setTimeout(() => {
        g.value = { ...closing(g.value), animate: false }
        g.value = closed(g.value)
        host.swiped(row, ending.action)
      }, ending.delay)
    }
  }
  function ended() {
    const key = g.value.run?.key
    const r = end(g.value, sides())
    g.value = r.state
    if (r.haptic) tick(1)
    finish(r.ending, key ? host.rowAt(key) : undefined)
  }
  function rowWidth(e: Event): number {
    return (e.target as HTMLElement).closest<HTMLElement>('li.row')?.offsetWidth ?? 0
  }
  function onTouchStart(e: TouchEvent) {
    const hit = host.rowOf(e)
    const t = e.touches[0]
    if (!hit || !t || e.touches.length > 1) return
    g.value = start(g.value, hit.key, t.clientX, t.clientY, rowWidth(e))
  }
  function onTouchMove(e: TouchEvent) {
    const t = e.touches[0]
    if (!t || !g.value.run) return
    const step = move(g.value, t.clientX, t.clientY, sides())
    if (step.prevent && e.cancelable) e.preventDefault()
    if (step.haptic) tick(0)
    g.value = step.state
  }
  function onTouchEnd() {
    if (g.value.run) ended()
  }
  function onWheel(e: WheelEvent) {
    const hit = host.rowOf(e)
    if (!hit) return
    const step = wheel(g.value, hit.key, e.deltaX, e.deltaY, rowWidth(e), sides())
    if (!step.prevent) return
    e.preventDefault()
    if (step.haptic) tick(0)
    g.value = step.state
    clearTimeout(wheelTimer)
    wheelTimer = window.setTimeout(ended, WHEEL_PAUSE_MS)
  }
  onBeforeUnmount(() => clearTimeout(wheelTimer))

  // Only the open row has a strip behind it.
  const strip = computed<Strip | null>(() => {
    const s = g.value
    if (s.open === null || s.offset === 0) return null
    const r = host.rowAt(s.open)
    if (!r) return null
    const side = s.offset > 0 ? sides().right : sides().left
    const ids = s.full ? side.buttons.slice(0, 1) : side.buttons
    const w = button_width(s.offset, side.buttons.length, s.full)
    const buttons = ids.map((id) => ({ ...swipe_button(id, r), width: w }))
    return { side: s.offset > 0 ? 'left' : 'right', color: buttons[0]?.color ?? '#636366', buttons }
  })
  // Asked at each render, so a change of the system setting applies to the next gesture.
  const reducedMotion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches
  function rowStyle(key: string) {
    const s = g.value
    const style: Record<string, string> = {}
    if (s.open === key && s.offset !== 0) style.transform = `translateX(${s.offset}px)`
    if (s.open === key && s.animate && !reducedMotion()) style.transition = 'transform .2s cubic-bezier(.2,.8,.2,1)'
    return style
  }

  return { g, closeRow, showSwipe, onTouchStart, onTouchMove, onTouchEnd, onWheel, strip, rowStyle }
}
