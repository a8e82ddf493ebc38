// How the back end's start went (command stav_spustenia): a store it could not open keeps the
// window open to say what happened, where the file is and what to do; a full disk lets the
// program start but is said. Later, a call that fails on a full disk brings the same notice
// back, and one that finds a store or a document damaged opens its page. Decided on the kind,
// never on a text.

import { error_text_id } from './bridge'
import { decide } from './error_kinds'
import { invoke_command } from './invoke'
import { error_text } from './invoke_text'

export interface StartFailure {
  kind: string
  co: string
  subor: string
  krok: string
  povodne: string
}

export interface StartWarning {
  kind: string
  co: string
  krok: string
}

/** A store or a document of Tarvion's that a call found damaged: which one, what happened, what to do. */
export interface DamagedPage {
  text_id: string
  co: string
  krok: string
}

export interface StartState {
  chyba: StartFailure | null
  upozornenie: StartWarning | null
  poskodene?: DamagedPage | null
}

export const NO_NEWS: StartState = { chyba: null, upozornenie: null, poskodene: null }

/** A failed call's text as what happened and what to do: the back end writes "co — krok". */
function parts(text: string): { co: string; krok: string } {
  const at = text.indexOf(' — ')
  return at < 0 ? { co: text, krok: '' } : { co: text.slice(0, at), krok: text.slice(at + 3) }
}

/**
 * The state with a failed call in its place: a full disk as the start's notice, a damaged store
 * or document as its page; null when the failure has no place here (it stays the caller's).
 */
export function with_failure(state: StartState, e: unknown): StartState | null {
  const d = decide(e)
  if (d === 'disk') return { ...state, upozornenie: { kind: 'disk_plny', ...parts(error_text(e)) } }
  if (d === 'damaged') return { ...state, poskodene: { text_id: error_text_id(e), ...parts(error_text(e)) } }
  return null
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '')

/** Reads the answer; anything unexpected reads as a start without news. */
export function read_start_state(v: unknown): StartState {
  const o = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>
  const f = o.chyba && typeof o.chyba === 'object' ? (o.chyba as Record<string, unknown>) : null
  const w = o.upozornenie && typeof o.upozornenie === 'object' ? (o.upozornenie as Record<string, unknown>) : null
  return {
    chyba: f && text(f.kind) ? { kind: text(f.kind), co: text(f.co), subor: text(f.subor), krok: text(f.krok), povodne: text(f.povodne) } : null,
    upozornenie: w && text(w.kind) ? { kind: text(w.kind), co: text(w.co), krok: text(w.krok) } : null,
  }
}

/** Asks once; a back end without the command (the demonstration, an older shell) has no news. */
export async function ask_start_state(): Promise<StartState> {
  try {
    return read_start_state(await invoke_command('stav_spustenia', {}))
  } catch {
    return NO_NEWS
  }
}

/** The sentence with its first letter capitalised, for a heading or a line of its own. */
export function sentence(s: string): string {
  return s ? s[0].toUpperCase() + s.slice(1) + (/[.!?]$/.test(s) ? '' : '.') : ''
}
