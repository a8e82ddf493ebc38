// Leaving the window while a composer holds unsent text. A browser tab asks through the
// browser's own question before a reload or a close; the native window asks the page through
// a hook before it closes, and the page asks the user in its own dialog.

import { ask_confirmation, type ConfirmRequest } from '../lib/confirm'

type LeaveHook = { __tarvionMayClose?: () => Promise<boolean> }

export const LEAVE_QUESTION: ConfirmRequest = {
  nadpis: 'Zavrieť Tarvion?',
  text: 'Rozpísaná správa ešte nie je odoslaná. Ak okno zavrieš, napísaný text sa stratí.',
  ano: 'Zavrieť a zahodiť',
  nie: 'Späť k správe',
  nebezpecne: true,
}

/** Asks before the window goes while `unsent()` holds; answers the unhook. */
export function guard_unsent(unsent: () => boolean, win: Window = window, ask = ask_confirmation): () => void {
  const before = (e: BeforeUnloadEvent) => {
    if (!unsent()) return
    e.preventDefault()
    // Chromium still asks only when the event also carries a return value.
    e.returnValue = ''
  }
  const hook = win as unknown as LeaveHook
  hook.__tarvionMayClose = async () => !unsent() || ask(LEAVE_QUESTION)
  win.addEventListener('beforeunload', before)
  return () => {
    win.removeEventListener('beforeunload', before)
    delete hook.__tarvionMayClose
  }
}
