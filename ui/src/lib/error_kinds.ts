/*
 * What the window does about a failed call, decided on the kind the back end answers beside
 * its text (bridge.ts, CallError.kind), never on the text: a failure that may pass by itself
 * is offered again, a refused login opens the account's password, a full disk has its one
 * notice, a damaged store or document its page, and only the rest is a toast. The kinds are
 * the back end's few (FailureKind); error_kinds.test.ts holds them to core/base/error_kind.hpp.
 */

import { error_kind } from './bridge'
import type { FailureKind } from './types'

export type Decision = 'retry' | 'login' | 'disk' | 'damaged' | 'toast'

/** The decision on each kind. */
export const DECIDED: Readonly<Record<FailureKind, Decision>> = {
  nedostupne: 'retry',
  prihlasenie: 'login',
  bez_miesta: 'disk',
  poskodene: 'damaged',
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
