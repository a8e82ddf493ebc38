// The composer's size: dragged from any edge or corner (it stays centred, so each side moves by
// twice the pointer's way), kept within the window, remembered for the next composer, and back
// to the default on a double click.

import { computed, ref, type Ref } from 'vue'

const SIZE_KEY = 'composeSize'

function readSize(): { w: number; h: number } | null {
  try {
    const v = JSON.parse(localStorage.getItem(SIZE_KEY) ?? 'null')
    return v && typeof v.w === 'number' && typeof v.h === 'number' ? v : null
  } catch {
    return null
  }
}

export const HANDLES = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw']

/** `dialog`: the composer's box, measured when a drag starts. */
export function useComposeSize(dialog: Ref<HTMLElement | null>) {
  const size = ref(readSize())
  function startResize(dir: string, e: PointerEvent) {
    const el = dialog.value
    if (!el) return
    const r = el.getBoundingClientRect()
    const sx = e.clientX
    const sy = e.clientY
    const move = (ev: PointerEvent) => {
      let w = r.width
      let h = r.height
      if (dir.includes('e')) w += (ev.clientX - sx) * 2
      if (dir.includes('w')) w -= (ev.clientX - sx) * 2
      if (dir.includes('s')) h += (ev.clientY - sy) * 2
      if (dir.includes('n')) h -= (ev.clientY - sy) * 2
      size.value = {
        w: Math.round(Math.min(window.innerWidth * 0.96, Math.max(560, w))),
        h: Math.round(Math.min(window.innerHeight * 0.96, Math.max(420, h))),
      }
    }
    const up = () => {
      window.removeEventListener('pointermove', move)
      window.removeEventListener('pointerup', up)
      try {
        localStorage.setItem(SIZE_KEY, JSON.stringify(size.value))
      } catch {
        /* this window only */
      }
    }
    window.addEventListener('pointermove', move)
    window.addEventListener('pointerup', up)
  }
  function resetSize() {
    size.value = null
    try {
      localStorage.removeItem(SIZE_KEY)
    } catch {
      /* nothing stored */
    }
  }
  const dialogStyle = computed(() => (size.value ? { width: size.value.w + 'px', height: size.value.h + 'px' } : { width: 'min(860px, 94vw)' }))

  return { size, dialogStyle, startResize, resetSize }
}
