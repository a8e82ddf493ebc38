// A failed call whose kind has a place of its own in the window: a full disk its one notice,
// a damaged store or document its page. Every call's failure passes here (invoke_command); a
// place that takes it shows it, and the toast that a caller would raise with the same text
// stays away, so that one failure is said once, where it belongs.

import { error_text } from './invoke_text'

/** Shows the failure in its own place and answers true, or answers false to leave it. */
export type FailurePlace = (e: unknown) => boolean

const places = new Set<FailurePlace>()
/** The texts the places took lately, newest last: a toast naming one is not raised. */
const taken: string[] = []
const TAKEN_KEPT = 8

export function add_failure_place(place: FailurePlace): () => void {
  places.add(place)
  return () => places.delete(place)
}

export function report_failure(e: unknown): void {
  for (const place of places) {
    if (!place(e)) continue
    taken.push(error_text(e))
    if (taken.length > TAKEN_KEPT) taken.shift()
    return
  }
}

/** The toast's text says a failure one of the places already shows. */
export function shown_in_place(text: string): boolean {
  return taken.some((t) => t !== '' && text.includes(t))
}
