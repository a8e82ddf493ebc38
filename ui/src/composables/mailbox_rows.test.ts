import { expect, it } from 'vitest'
import { message_key } from '../lib/mail_list'
import { summary } from './fake_bridge'
import { useListRows } from './mailbox_rows'

const uids = (l: ReturnType<typeof useListRows>) => l.rows.value.map((m) => m.uid)

it('two holds on one message keep it out of every answer until both are let go; letting go twice counts once', () => {
  const list = useListRows()
  const key = message_key(summary(2))
  const first = list.holdOut([key])
  const second = list.holdOut([key])
  first()
  first()
  list.setOwn([summary(1), summary(2), summary(3)])
  expect(uids(list)).toEqual([1, 3])
  second()
  list.setOwn([summary(1), summary(2), summary(3)])
  expect(uids(list)).toEqual([1, 2, 3])
})

it('search results take the list from its view: the view\'s answers are dropped, its own rows end the results', () => {
  const list = useListRows()
  const view = list.renew()
  list.setOwn([summary(1), summary(2)])
  list.showFound([summary(9)])
  expect(list.owns(view)).toBe(false)
  expect(list.showingFound()).toBe(true)
  // A page appended adds only the rows the list does not hold yet.
  list.appendOwn([summary(9), summary(8)])
  expect(uids(list)).toEqual([9, 8])
  const again = list.renew()
  expect([list.owns(again), list.showingFound()]).toEqual([true, false])
})
