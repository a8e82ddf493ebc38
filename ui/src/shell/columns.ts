// The widths of the sidebar and the list column: dragged by their handles, reset by a double
// click, kept in local storage.

import { ref } from 'vue'
import { clamp_list, clamp_side } from '../lib/mail_list'
import { COLUMNS_PREF, read_pref, write_pref } from '../lib/prefs'

export function useColumns(storage: Storage | null) {
  const widths = ref(read_pref(storage, COLUMNS_PREF))

  function startDrag(which: 'side' | 'list', e: PointerEvent) {
    const start = e.clientX
    const base = widths.value[which]
    document.body.classList.add('col-resizing')
    const move = (ev: PointerEvent) => {
      const w = base + ev.clientX - start
      widths.value = { ...widths.value, [which]: which === 'side' ? clamp_side(w) : clamp_list(w) }
    }
    const up = () => {
      document.body.classList.remove('col-resizing')
      window.removeEventListener('pointermove', move)
      window.removeEventListener('pointerup', up)
      write_pref(storage, COLUMNS_PREF, widths.value)
    }
    window.addEventListener('pointermove', move)
    window.addEventListener('pointerup', up)
  }
  function reset() {
    widths.value = { side: 252, list: 400 }
    write_pref(storage, COLUMNS_PREF, widths.value)
  }
  return { widths, startDrag, reset }
}
