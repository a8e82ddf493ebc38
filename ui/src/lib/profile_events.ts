// The back end's word that it stored the settings document (whoever stored it: the settings
// window, a sync pull, an import from the companion platform, a DAV change, a snooze): the
// newest document is read and handed on, so that every open view works on it instead of the
// copy it read before.

import { api } from './api'
import { listen, type EventHandler } from './bridge'
import type { Profile } from './types'

export const PROFILE_STORED = 'tarvion://profil'

/**
 * Calls `take` with the stored document after each such event; answers the stop. When the
 * reads overlap, an answer older than one already taken is dropped.
 */
export function on_profile_stored(
  take: (p: Profile) => void,
  read: () => Promise<Profile> = api.getProfile,
  on: (name: string, handler: EventHandler) => () => void = listen,
): () => void {
  let asked = 0
  let taken = 0
  return on(PROFILE_STORED, () => {
    const n = ++asked
    read().then(
      (p) => {
        if (n <= taken) return
        taken = n
        take(p)
      },
      () => {},
    )
  })
}
