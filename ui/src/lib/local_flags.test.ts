import { expect, it } from 'vitest'
import { summary } from '../composables/fake_bridge'
import { message_key } from './mail_list'
import { LocalFlags } from './local_flags'

const KEY = message_key(summary(2))
const rows = () => [summary(3), summary(2)]

it('a change is kept only while an answer asked before it is on its way, and an answer of none is the same array', () => {
  const flags = new LocalFlags()
  // Nothing on its way: a change has nothing to win over, and nothing is looked up.
  flags.set([KEY], 'flagged', true)
  expect(flags.pending).toBe(false)
  const plain = rows()
  expect(flags.apply(plain, 0)).toBe(plain)

  const first = flags.ask()
  flags.set([KEY], 'flagged', true)
  const second = flags.ask()
  flags.set([KEY], 'seen', true)
  expect(flags.apply(rows(), first).map((m) => [m.seen, m.flagged])).toEqual([[false, false], [true, true]])
  expect(flags.apply(rows(), second).map((m) => [m.seen, m.flagged])).toEqual([[false, false], [true, false]])
  // The first answer landed; the second still waits, and the read mark made after its ask is kept for it.
  flags.letGo(first)
  expect(flags.pending).toBe(true)
  flags.letGo(second)
  expect(flags.pending).toBe(false)
  const after = rows()
  expect(flags.apply(after, flags.ask())).toBe(after)
})
