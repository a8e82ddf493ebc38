// The strip across the top of the window moves the native window. WebKitGTK has no CSS drag
// region, so a primary press in the strip's height that does not land on a control asks the
// shell to start a window move; controls under the strip keep their clicks. Narrow screens have
// no strip.

export const DRAG_STRIP_HEIGHT = 38

const CONTROLS = 'button, a[href], input, select, textarea, label, summary, [contenteditable=""], [contenteditable="true"], [role="button"], [role="menu"], .col-handle, .menu'

export interface Press {
  button: number
  clientY: number
  target: EventTarget | null
}

export function starts_window_drag(e: Press, narrow: boolean): boolean {
  if (narrow || e.button !== 0 || e.clientY < 0 || e.clientY >= DRAG_STRIP_HEIGHT) return false
  const el = e.target as Element | null
  return !el?.closest?.(CONTROLS)
}

/** Listens on the window; answers the function that stops listening. */
export function install_window_drag(win: Window, start: () => void, narrow: () => boolean): () => void {
  const on = (e: PointerEvent) => {
    if (starts_window_drag(e, narrow())) start()
  }
  win.addEventListener('pointerdown', on)
  return () => win.removeEventListener('pointerdown', on)
}
