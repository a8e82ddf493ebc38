// Keyboard focus of a modal dialog: the first focus, Tab kept inside the dialog, and the focus
// given back to where it was when the dialog closes.

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [contenteditable="true"], [tabindex]'

/** The elements of `root` that Tab stops at, in document order. */
export function tab_stops(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    // An editable text without a tabindex of its own is a tab stop although Chromium answers -1.
    (el) => (el.tabIndex >= 0 || (el.isContentEditable && !el.hasAttribute('tabindex'))) && !el.hidden && el.getClientRects().length > 0,
  )
}

/** The modal dialog on top: the last one in the document, as each new one is mounted after the others. */
export function top_dialog(doc: Document): HTMLElement | null {
  const all = doc.querySelectorAll<HTMLElement>('[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]')
  return all.length ? all[all.length - 1] : null
}

/**
 * Where Tab (or Shift+Tab) from `current` goes inside `stops`: round from the last to the first
 * and back; from outside the dialog to its first (or last) stop. Null: the browser's own step
 * stays inside.
 */
export function next_stop(stops: HTMLElement[], current: Element | null, back: boolean): HTMLElement | null {
  if (stops.length === 0) return null
  const i = current ? stops.indexOf(current as HTMLElement) : -1
  if (i < 0) return back ? stops[stops.length - 1] : stops[0]
  if (back && i === 0) return stops[stops.length - 1]
  if (!back && i === stops.length - 1) return stops[0]
  return null
}

/**
 * Where the focus goes when the element it belongs to has gone: the list's tab stop, else the
 * list column itself (both marked by the window with `data-focus-home`).
 */
export function focus_home(doc: Document): HTMLElement | null {
  const home = doc.querySelector<HTMLElement>('[data-focus-home]')
  return home?.querySelector<HTMLElement>('li[tabindex="0"]') ?? home
}
