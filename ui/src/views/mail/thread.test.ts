import { beforeEach, describe, expect, it } from 'vitest'
import { message_key } from '../../lib/mail_list'
import type { ListRow } from '../../lib/types'
import { install_fake_bridge, summary, type FakeBridge } from '../../composables/fake_bridge'
import { useThread } from './thread'

let fake: FakeBridge
let seen: number[]

// The open message 2 with older 1 and newer 3 in its thread.
const ROW: ListRow = { ...summary(2), thr: [summary(2), summary(1), summary(3)] }

beforeEach(() => {
  seen = []
  fake = install_fake_bridge({ get_message: (args) => ({ uid: args.uid, html: '', text: `telo ${args.uid}` }) })
})

const thread = () => useThread({ row: () => ROW, seen: (m) => seen.push(m.uid) })

describe('thread of the open message', () => {
  it('lists the others newest first; a body loads once and marks its message read', async () => {
    const t = thread()
    expect(t.thread.value.map((m) => m.uid)).toEqual([3, 1])
    await t.toggleThread(summary(1))
    expect(t.cached(summary(1))?.text).toBe('telo 1')
    await t.toggleThread(summary(1))
    expect(t.expanded.value.size).toBe(0)
    await t.toggleThread(summary(1))
    expect(fake.names()).toEqual(['get_message'])
    expect(seen).toEqual([1])
  })

  it('a failed load closes the line and says why; opening again clears the reason', async () => {
    fake.answers.get_message = new Error('Spojenie sa prerušilo.')
    const t = thread()
    await t.toggleThread(summary(3))
    const k = message_key(summary(3))
    expect(t.expanded.value.has(k)).toBe(false)
    expect(t.errors.value[k]).toBe('Správu sa nepodarilo načítať: Spojenie sa prerušilo.')
    fake.answers.get_message = { html: '', text: 'ok' }
    await t.toggleThread(summary(3))
    expect(t.errors.value[k]).toBeUndefined()
    expect(t.expanded.value.has(k)).toBe(true)
  })

  it('"Rozbaliť všetky" opens the closed ones, then closes all; reset forgets the bodies', async () => {
    const t = thread()
    await t.toggleThread(summary(3))
    await t.toggleAll()
    expect(t.expanded.value.size).toBe(2)
    await t.toggleAll()
    expect(t.expanded.value.size).toBe(0)
    t.reset()
    expect(t.cached(summary(3))).toBeNull()
  })
})
