import { expect, it } from 'vitest'
import { computed, watch } from 'vue'
import { message_key } from '../lib/mail_list'
import type { MessageSummary } from '../lib/types'
import { deferred, summary } from './fake_bridge'
import { useListRows } from './mailbox_rows'

const uids = (l: ReturnType<typeof useListRows>) => l.rows.value.map((m) => m.uid)

it('two holds on one message keep it out of every answer until both are let go; letting go twice counts once', () => {
  const list = useListRows()
  const key = message_key(summary(2))
  const first = list.holdOut([key])
  const second = list.holdOut([key])
  first()
  first()
  list.setOwn([summary(1), summary(2), summary(3)], 0)
  expect(uids(list)).toEqual([1, 3])
  second()
  list.setOwn([summary(1), summary(2), summary(3)], 0)
  expect(uids(list)).toEqual([1, 2, 3])
})

it('search results take the list from its view: the view\'s answers are dropped, its own rows end the results', () => {
  const list = useListRows()
  const view = list.renew()
  list.setOwn([summary(1), summary(2)], 0)
  list.showFound([summary(9)])
  expect(list.owns(view)).toBe(false)
  expect(list.showingFound()).toBe(true)
  // A page appended adds only the rows the list does not hold yet.
  list.appendOwn([summary(9), summary(8)], 0)
  expect(uids(list)).toEqual([9, 8])
  const again = list.renew()
  expect([list.owns(again), list.showingFound()]).toEqual([true, false])
})

it('a page below grows the rows in place and tells what reads them, wherever the list ends', () => {
  const list = useListRows()
  list.setOwn([summary(30), summary(29), summary(28)], 0)
  const held = list.rows.value
  const count = computed(() => list.rows.value.length)
  let told = 0
  watch(list.rows, () => told++, { flush: 'sync' })
  expect(count.value).toBe(3)
  list.appendOwn([summary(28), summary(27), summary(26)], 0, list.end())
  // The same array, longer: a page of a long list copies none of the rows it holds.
  expect(list.rows.value).toBe(held)
  expect([uids(list), count.value, told]).toEqual([[30, 29, 28, 27, 26], 5, 1])
  // The next page goes on below the page's last row.
  expect(list.end()?.uid).toBe(26)
})

it('in the starred view a row whose star went while its answer was on its way stays out of that answer', async () => {
  const list = useListRows(() => true)
  const late = deferred<MessageSummary[]>()
  const landing = list.asking(late.promise)
  list.flagged([message_key(summary(2))], 'flagged', false)
  late.resolve([summary(3, { flagged: true }), summary(2, { flagged: true }), summary(1, { flagged: true })])
  const { got, at } = await landing
  list.setOwn(got, at)
  expect(uids(list)).toEqual([3, 1])
})
