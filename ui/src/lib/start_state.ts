// How the back end's start went (command stav_spustenia): a store it could not open keeps the
// window open to say what happened, where the file is and what to do; a full disk lets the
// program start but is said. Decided on the kind, never on a text.

import { invoke_command } from './invoke'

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

export interface StartState {
  chyba: StartFailure | null
  upozornenie: StartWarning | null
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
    return { chyba: null, upozornenie: null }
  }
}

/** The sentence with its first letter capitalised, for a heading or a line of its own. */
export function sentence(s: string): string {
  return s ? s[0].toUpperCase() + s.slice(1) + (/[.!?]$/.test(s) ? '' : '.') : ''
}
