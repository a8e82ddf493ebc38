/*
 * What the window does about a failed call, decided on the kind the back end answers beside
 * its text (bridge.ts, CallError.kind), never on the text: a failure that may pass by itself
 * is offered again, a refused login opens the account's password, a full disk has its notice,
 * and only the rest is a toast. The kinds are the wire names of core/base/error_kinds.def;
 * error_kinds.test.ts holds every one named here to that catalogue.
 */

import { NO_ANSWER, error_kind } from './bridge'

export type Decision = 'retry' | 'login' | 'disk' | 'toast'

/** The kinds each decision other than the toast is taken on. */
export const DECIDED: Readonly<Record<Exclude<Decision, 'toast'>, readonly string[]>> = {
  /** The server, the network or a service that may answer in a while. */
  retry: [
    'server_nenajdeny',
    'siet_nedostupna',
    'spojenie_odmietnute',
    'cas_vyprsal',
    'spojenie_prerusene',
    'spojenie_zlyhalo',
    'synchronizacia_bezi',
    'aplikacia_nepripravena',
    'klucenka_neodpoveda',
    'sync_nedostupny',
    'kabrix_nedostupne',
    'dav_5xx',
    NO_ANSWER,
  ],
  /** The server refused the account's name or password. */
  login: ['prihlasenie_odmietnute', 'prihlasenie_odmietnute_oba', 'heslo_neulozene', 'dav_401'],
  disk: ['disk_plny'],
}

const BY_KIND = new Map<string, Decision>(
  Object.entries(DECIDED).flatMap(([d, kinds]) => kinds.map((k) => [k, d as Decision] as const)),
)

export function decide_kind(kind: string): Decision {
  return BY_KIND.get(kind) ?? 'toast'
}

/** The decision on a failed call (anything that is not one is a toast). */
export function decide(e: unknown): Decision {
  return decide_kind(error_kind(e))
}
