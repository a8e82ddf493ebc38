// Runs a function once the frame being prepared has been painted: a timer set in a frame
// callback fires after that frame is on the screen. Without frames (tests, a hidden page) the
// timer alone.

export function after_paint(fn: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(fn, 0))
  else setTimeout(fn, 0)
}
