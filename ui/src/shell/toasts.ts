// The window's toast line and the timers the window starts: every one is cleared when the
// window goes away, so none fires into a torn-down window.

import { ref } from 'vue'

export const TOAST_MS = 3000

/** `shownInPlace`: the window's places already show this failure (lib/failure_places). */
export function useToasts(shownInPlace: (text: string) => boolean = () => false) {
  const text = ref('')
  /** The toast tells of a failure: it is read out as an alert, not as a status. */
  const failed = ref(false)
  /** Told to a screen reader only: what the window shows as a picture of its own (the send flight). */
  const said = ref('')
  const timers = new Set<ReturnType<typeof setTimeout>>()

  function later(fn: () => void, ms: number) {
    const t = setTimeout(() => {
      timers.delete(t)
      fn()
    }, ms)
    timers.add(t)
  }
  // Each toast stays its full time: the timer of one it replaced must not take it away.
  let shown = 0
  function toast(t: string, kind?: 'error') {
    // A full disk or a damaged document is said where it belongs, not again in passing.
    if (shownInPlace(t)) return
    text.value = t
    failed.value = kind === 'error'
    const mine = ++shown
    later(() => {
      if (mine === shown) text.value = ''
    }, TOAST_MS)
  }
  let heard = 0
  function announce(t: string) {
    said.value = t
    const mine = ++heard
    later(() => {
      if (mine === heard) said.value = ''
    }, TOAST_MS)
  }
  function dispose() {
    for (const t of timers) clearTimeout(t)
    timers.clear()
  }
  return { text, failed, said, toast, announce, later, dispose }
}
