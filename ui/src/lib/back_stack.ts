// On narrow screens (and on Android) the system back action closes the newest overlay. Each
// overlay that opens adds one history entry; one that closes by other means removes its entry,
// stepping back once when it was the newest and ignoring the back event that causes.

/** What a close answers to stay open; any other answer (values of assignments included) closes. */
export const STAY = Symbol('stay')

export interface BackStack {
  open(id: string, close: () => unknown): void
  closed(id: string): void
  dispose(): void
}

interface Entry {
  id: string
  /** Answers STAY to stay open (a composer with a draft): its entry is put back. */
  close: () => unknown
}

export function back_stack(win: Window, active: () => boolean): BackStack {
  const entries: Entry[] = []
  let ignore = 0
  const onPop = () => {
    if (ignore > 0) {
      ignore--
      return
    }
    const top = entries.pop()
    if (top && top.close() === STAY) {
      entries.push(top)
      win.history.pushState({ tarvion: top.id }, '')
    }
  }
  win.addEventListener('popstate', onPop)
  return {
    open(id, close) {
      if (!active() || entries.some((e) => e.id === id)) return
      entries.push({ id, close })
      win.history.pushState({ tarvion: id }, '')
    },
    closed(id) {
      const i = entries.findIndex((e) => e.id === id)
      if (i < 0) return
      const newest = i === entries.length - 1
      entries.splice(i, 1)
      if (newest) {
        ignore++
        win.history.back()
      }
    },
    dispose() {
      win.removeEventListener('popstate', onPop)
    },
  }
}

export const narrow_or_android = (win: Window): boolean =>
  win.matchMedia?.('(max-width: 760px)').matches === true || /Android/i.test(win.navigator.userAgent)
