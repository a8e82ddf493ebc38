// One pending undoable action. The action reaches the server only when its 5 s are up, when a
// newer undoable action arrives, or when the page goes away; "Späť" drops it and gives the
// caller back the list as it was.

export const UNDO_MS = 5000

export interface Pending {
  text: string
  run: () => unknown
  restore: () => void
}

export interface UndoTimers {
  set: (fn: () => void, ms: number) => unknown
  clear: (id: unknown) => void
}

export interface Undo {
  /** The text of the pending action, '' when none. */
  text: () => string
  push: (p: Pending) => void
  /** "Späť": cancel the pending action; false when there was none. */
  cancel: () => boolean
  /** Send the pending action now (timer, a newer action, the page hiding or unloading). */
  flush: () => Promise<void>
}

export function make_undo(on_change: (text: string) => void, timers: UndoTimers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
}): Undo {
  let pending: Pending | null = null
  let timer: unknown = null
  const take = (): Pending | null => {
    const p = pending
    if (timer !== null) timers.clear(timer)
    pending = null
    timer = null
    if (p) on_change('')
    return p
  }
  const flush = async () => {
    const p = take()
    if (p) await p.run()
  }
  return {
    text: () => pending?.text ?? '',
    push(p) {
      void flush()
      pending = p
      timer = timers.set(flush, UNDO_MS)
      on_change(p.text)
    },
    cancel() {
      const p = take()
      if (p) p.restore()
      return !!p
    },
    flush,
  }
}

type FlushHook = { __tarvionFlush?: () => Promise<void> }

/**
 * Sends the pending action when the page is hidden or about to go, and gives the native shell
 * a hook to call (and await) before it closes the window; answers the unhook.
 */
export function flush_on_leave(undo: Undo, doc: Document = document, win: Window = window): () => void {
  const hidden = () => {
    if (doc.visibilityState === 'hidden') void undo.flush()
  }
  const leave = () => void undo.flush()
  const hook = win as unknown as FlushHook
  hook.__tarvionFlush = () => undo.flush()
  doc.addEventListener('visibilitychange', hidden)
  win.addEventListener('pagehide', leave)
  win.addEventListener('beforeunload', leave)
  return () => {
    doc.removeEventListener('visibilitychange', hidden)
    win.removeEventListener('pagehide', leave)
    win.removeEventListener('beforeunload', leave)
    delete hook.__tarvionFlush
  }
}
