// A modal dialog as keyboard users expect it: focus moves into it when it opens, Tab and
// Shift+Tab go round inside it while it is the dialog on top, and the focus returns to the
// element it came from once it closes.
import { nextTick, onBeforeUnmount, onMounted, type Ref } from 'vue'
import { focus_home, next_stop, tab_stops, top_dialog } from '../lib/dialog_focus'

// A dialog that opens as another closes (the settings handing over to the account dialog) finds
// the focus on nothing: the closing one's opener, handed over here, is then its opener too.
let handedOver: HTMLElement | null = null

/**
 * `first` names the element to focus at opening; without it (or when it gives null) the first
 * tab stop. `close`, for a dialog that loses nothing by closing, is what Esc does.
 */
export function useDialogFocus(root: Ref<HTMLElement | null>, first?: () => HTMLElement | null | undefined, close?: () => void) {
  let before: HTMLElement | null = null

  function onTab(e: KeyboardEvent) {
    const el = root.value
    if (!el || top_dialog(document) !== el) return
    if (e.key === 'Escape' && close) {
      e.preventDefault()
      e.stopPropagation()
      close()
      return
    }
    if (e.key !== 'Tab') return
    const to = next_stop(tab_stops(el), el.contains(document.activeElement) ? document.activeElement : null, e.shiftKey)
    if (!to) return
    e.preventDefault()
    to.focus()
  }
  // A click on the page behind cannot happen (the backdrop covers it), but a focus moved there
  // by a script or by the browser's own keys comes back.
  function onFocusIn(e: FocusEvent) {
    const el = root.value
    if (!el || top_dialog(document) !== el || el.contains(e.target as Node)) return
    ;(tab_stops(el)[0] ?? el).focus()
  }

  onMounted(async () => {
    const active = document.activeElement
    // (A focus already inside the dialog was put there by the dialog itself, not by its opener.)
    const outside = active instanceof HTMLElement && active !== document.body && active.isConnected && !root.value?.contains(active)
    before = outside ? (active as HTMLElement) : handedOver
    document.addEventListener('keydown', onTab, true)
    document.addEventListener('focusin', onFocusIn)
    await nextTick()
    const el = root.value
    if (!el || el.contains(document.activeElement)) return
    const target = first?.() ?? tab_stops(el)[0]
    if (target) target.focus()
    else {
      if (!el.hasAttribute('tabindex')) el.tabIndex = -1
      el.focus()
    }
  })
  onBeforeUnmount(() => {
    document.removeEventListener('keydown', onTab, true)
    document.removeEventListener('focusin', onFocusIn)
    const back = before
    handedOver = back
    // After the dialog has left the document, so that its own blur does not undo the move. An
    // opener that is gone (the row an action removed, the welcome of a first account) leaves the
    // focus to the list rather than to nothing; a dialog opened meanwhile keeps it.
    setTimeout(() => {
      if (handedOver === back) handedOver = null
      const top = top_dialog(document)
      const to = back?.isConnected ? back : focus_home(document)
      if (to && (!top || top.contains(to))) to.focus()
    }, 0)
  })
}
