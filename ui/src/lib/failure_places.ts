// A failed call whose kind has a place of its own in the window: a full disk its one notice,
// a damaged store or document its page. Every call's failure is told to the window it was made
// in, as an event (invoke_command raises it); a place of that window that takes it shows it and
// cancels the event, and the toast that a caller would raise with the same text stays away, so
// that one failure is said once, where it belongs. The places and the texts they took belong to
// the window: the shell makes them once, and a second window keeps its own.

import { error_text } from './invoke_text'

/** Shows the failure in its own place and answers true, or answers false to leave it. */
export type FailurePlace = (e: unknown) => boolean

export interface FailurePlaces {
  add(place: FailurePlace): () => void
  /** The toast's text says a failure one of the places already shows. */
  shownInPlace(text: string): boolean
  /** Stops listening to the window. */
  dispose(): void
}

const FAILURE_EVENT = 'tarvion-zlyhanie'
/** How many texts the places took lately are kept, newest last. */
const TAKEN_KEPT = 8

/** The places of the window `target`, which hear the failures of the calls made in it. */
export function failure_places(target: EventTarget): FailurePlaces {
  const places = new Set<FailurePlace>()
  const taken: string[] = []
  const heard = (ev: Event) => {
    const e = (ev as CustomEvent<unknown>).detail
    for (const place of places) {
      if (!place(e)) continue
      ev.preventDefault()
      taken.push(error_text(e))
      if (taken.length > TAKEN_KEPT) taken.shift()
      return
    }
  }
  target.addEventListener(FAILURE_EVENT, heard)
  return {
    add(place) {
      places.add(place)
      return () => places.delete(place)
    },
    shownInPlace: (text) => taken.some((t) => t !== '' && text.includes(t)),
    dispose: () => target.removeEventListener(FAILURE_EVENT, heard),
  }
}

/** Tells the window (none outside a page) of a call's failure; answers whether a place took it. */
export function report_failure(e: unknown, target: EventTarget | undefined = globalThis.window): boolean {
  if (!target) return false
  return !target.dispatchEvent(new CustomEvent(FAILURE_EVENT, { detail: e, cancelable: true }))
}
