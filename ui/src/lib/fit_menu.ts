// A drop-down menu opens right-aligned under its button; where that would cut it off at the
// left edge of the column that clips it (a button near the column's left side), it opens
// left-aligned instead.

import type { Directive } from 'vue'

function clipping_box(el: HTMLElement): { left: number; right: number } {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const cs = getComputedStyle(p)
    if (cs.overflowX !== 'visible' || cs.overflow !== 'visible') {
      const r = p.getBoundingClientRect()
      return { left: r.left, right: r.right }
    }
  }
  return { left: 0, right: window.innerWidth }
}

export function fit_menu(menu: HTMLElement): void {
  const box = clipping_box(menu)
  const r = menu.getBoundingClientRect()
  if (r.left < box.left) {
    menu.style.left = '0'
    menu.style.right = 'auto'
  }
}

export const vFitMenu: Directive<HTMLElement> = { mounted: (el) => fit_menu(el) }
