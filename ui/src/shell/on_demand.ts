// Parts of the window that start hidden and follow a shared value of their own (such as the link
// under the pointer) are mounted the first time that value
// is set, and stay: the start neither fetches nor mounts them. The part subscribes itself when
// it mounts, and every such subscription hands over the current value at once, so the value
// that called it shows.
import { ref, type Ref } from 'vue'

/** A shared value's subscription: calls the listener with the current value at once and on every change. */
export type Follow<T> = (listener: (v: T | null) => void) => () => void

export interface OnDemand {
  /** True from the value's first setting on. */
  needed: Ref<boolean>
  /** Ends the watch (the window closes before the part was ever needed). */
  stop: () => void
}

export function needed_from_first<T>(follow: Follow<T>): OnDemand {
  const needed = ref(false)
  let off: (() => void) | null = null
  let ended = false
  const stop = () => {
    ended = true
    off?.()
    off = null
  }
  off = follow((v) => {
    if (v === null || needed.value) return
    needed.value = true
    stop()
  })
  // Set already when subscribing: the listener ran before its handle was known.
  if (ended) stop()
  return { needed, stop }
}
