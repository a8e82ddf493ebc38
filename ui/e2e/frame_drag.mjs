// A drag with the mouse, given to Chromium through the DevTools protocol. Playwright's own mouse
// cannot drag in the mail view: while a button is held it waits, before its move returns, for a
// timer it sets in every frame, and in a frame sandboxed without scripts no timer ever fires, so
// the move never returns (and a test's timeout then closes the browser under it). Here the
// mouse events go through the page's input as a device's would; the drag they start is held
// back from the desktop and handed to the page as the desktop would hand it on: entering,
// moving over and dropped at the end point.

const STEPS = 8

// The left button pressed at `from` (page coordinates) and moved towards `to` in steps, until
// `stop()` says so; the button is still down.
async function press_and_move(cdp, from, to, stop = () => false) {
  const send = (type, [x, y], buttons = 1) => cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1 })
  await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: from[0], y: from[1] })
  await send('mousePressed', from)
  for (let i = 1; i <= STEPS && !stop(); i++) await send('mouseMoved', from.map((v, k) => v + ((to[k] - v) * i) / STEPS))
  return () => send('mouseReleased', to, 0)
}

/** Presses at `from`, moves to `to` and lets go there: a selection of text, as a hand makes it. */
export async function sweep(page, from, to) {
  const cdp = await page.context().newCDPSession(page)
  try {
    await (await press_and_move(cdp, from, to))()
  } finally {
    await cdp.detach().catch(() => {})
  }
}

/**
 * Drags from `from` to `to` and drops there. Resolves to the drag's data as the page offered it
 * to the desktop (its items: type and text), or null when no drag began.
 */
export async function drag_out(page, from, to, settle_ms = 3000) {
  const cdp = await page.context().newCDPSession(page)
  try {
    await cdp.send('Input.setInterceptDrags', { enabled: true })
    let data = null
    const began = new Promise((r) => cdp.once('Input.dragIntercepted', (e) => r((data = e.data))))
    const release = await press_and_move(cdp, from, to, () => data !== null)
    await Promise.race([began, new Promise((r) => setTimeout(r, settle_ms))])
    // The drop ends the drag and the button's press with it, as the desktop's drop would.
    if (!data) await release()
    else for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, x: to[0], y: to[1], data })
    await cdp.send('Input.setInterceptDrags', { enabled: false })
    return data && { items: data.items.map((i) => ({ type: i.mimeType, data: i.data })) }
  } finally {
    await cdp.detach().catch(() => {})
  }
}
