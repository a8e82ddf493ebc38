import { describe, expect, it } from 'vitest'
import { deferred, settle } from '../composables/fake_bridge'
import { on_profile_stored, PROFILE_STORED } from './profile_events'
import type { Profile } from './types'

describe('profile stored events', () => {
  it('reads the document after each event and drops an answer older than one taken', async () => {
    const handlers: Record<string, () => void> = {}
    const reads = [deferred<Profile>(), deferred<Profile>(), deferred<Profile>()]
    let n = 0
    const taken: unknown[] = []
    const stop = on_profile_stored(
      (p) => taken.push(p.updated_at),
      () => reads[n++].promise,
      (name, h) => ((handlers[name] = () => h(null)), () => delete handlers[name]),
    )
    handlers[PROFILE_STORED]()
    handlers[PROFILE_STORED]()
    reads[1].resolve({ updated_at: 't2' })
    await settle()
    reads[0].resolve({ updated_at: 't1' })  // answered late: an older document
    await settle()
    expect(taken).toEqual(['t2'])
    handlers[PROFILE_STORED]()
    reads[2].resolve({ updated_at: 't3' })
    await settle()
    expect(taken).toEqual(['t2', 't3'])
    stop()
    expect(PROFILE_STORED in handlers).toBe(false)
  })
})
