/*
 * What the window does about a failed call, decided on the kind the back end answers beside
 * its text (bridge.ts, CallError.kind), never on the text: a failure that may pass by itself
 * is offered again, a refused login opens the account's password, a full disk has its one
 * notice, a damaged store or document its page, something the window showed and the server no
 * longer has is dropped from the list read again, and only the rest is a toast. A refusal by a
 * rule (a policy) and a fault of Tarvion's own are never offered again: the same call would
 * meet the same answer. The kinds are the back end's few (FailureKind); error_kinds.test.ts
 * holds them to core/base/error_kind.hpp.
 */

import { error_kind } from './bridge'
import { error_text } from './invoke_text'
import type { FailureKind } from './types'

export type Decision = 'retry' | 'login' | 'disk' | 'damaged' | 'gone' | 'final' | 'fault' | 'toast'

/** The decision on each kind. */
export const DECIDED: Readonly<Record<FailureKind, Decision>> = {
  nedostupne: 'retry',
  prihlasenie: 'login',
  bez_miesta: 'disk',
  poskodene: 'damaged',
  nenajdene: 'gone',
  politika: 'final',
  chyba_programu: 'fault',
  // Held by another (a program, another Tarvion) or not possible here: the sentence says what
  // to do, and the back end already waits or takes another way where there is one.
  obsadene: 'toast',
  nepodporovane: 'toast',
  ine: 'toast',
}

export function decide_kind(kind: string): Decision {
  return Object.hasOwn(DECIDED, kind) ? DECIDED[kind as FailureKind] : 'toast'
}

/** The decision on a failed call (anything that is not one is a toast). */
export function decide(e: unknown): Decision {
  return decide_kind(error_kind(e))
}

/**
 * Whether "Skúsiť znova" may help: for a failure that may pass, and for one nothing is known
 * of; never for a refusal by a rule, a fault of the program's, or what is gone.
 */
export function offers_retry(d: Decision): boolean {
  return d === 'retry' || d === 'toast'
}

/**
 * What the window says once when it drops what the server no longer has: the back end's
 * sentence, and that the list is read again (the window does the step the sentence asks for).
 */
export function gone_text(e: unknown): string {
  const text = error_text(e)
  const at = text.indexOf(' — ')
  const what = at < 0 ? text : text.slice(0, at)
  return `${what[0]?.toUpperCase() ?? ''}${what.slice(1)}. Zoznam sa načítava znova zo servera.`
}
