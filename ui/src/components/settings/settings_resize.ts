// The settings window's own size, dragged by its edge and corner handles and remembered on this
// device; on a narrow screen the window fills the screen and keeps no size of its own.
import { computed, onBeforeUnmount, ref, type Ref } from 'vue'
import { clampSize, dragSize, readSize, writeSize, type Handle, type Size } from '../../lib/settings_size'

export function settingsResize(dialogEl: Ref<HTMLElement | null>, narrow: Ref<boolean>) {
  const size = ref<Size | null>(readSize())
  const win = ref<Size>({ w: window.innerWidth, h: window.innerHeight })
  const onWinResize = () => (win.value = { w: window.innerWidth, h: window.innerHeight })
  window.addEventListener('resize', onWinResize)
  onBeforeUnmount(() => window.removeEventListener('resize', onWinResize))

  const sizeStyle = computed(() => {
    if (narrow.value || !size.value) return undefined
    const s = clampSize(size.value, win.value)
    return { width: `${s.w}px`, height: `${s.h}px` }
  })
  const handleTitle = computed(() => 'Ťahaj — zmena veľkosti okna' + (size.value ? ' · dvojklik = pôvodná' : ''))

  function startResize(h: Handle, e: PointerEvent) {
    const el = dialogEl.value
    if (!el || e.button !== 0) return
    e.preventDefault()
    const r = el.getBoundingClientRect()
    const start = { w: r.width, h: r.height }
    const x0 = e.clientX
    const y0 = e.clientY
    let moved: Size | null = null
    const move = (ev: PointerEvent) => {
      moved = dragSize(start, h, ev.clientX - x0, ev.clientY - y0, win.value)
      size.value = moved
    }
    const up = () => {
      window.removeEventListener('pointermove', move)
      window.removeEventListener('pointerup', up)
      if (moved) writeSize(moved)
    }
    window.addEventListener('pointermove', move)
    window.addEventListener('pointerup', up)
  }

  function resetSize() {
    size.value = null
    writeSize(null)
  }

  return { sizeStyle, handleTitle, startResize, resetSize }
}
