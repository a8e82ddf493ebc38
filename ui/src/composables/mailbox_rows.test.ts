import { expect, it } from 'vitest'
import { computed, watch } from 'vue'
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

it('a page below grows the rows in place and tells what reads them, wherever the list ends', () => {
  const list = useListRows()
  list.setOwn([summary(30), summary(29), summary(28)])
  const held = list.rows.value
  const count = computed(() => list.rows.value.length)
  let told = 0
  watch(list.rows, () => told++, { flush: 'sync' })
  expect(count.value).toBe(3)
  list.appendOwn([summary(28), summary(27), summary(26)], list.end())
  // The same array, longer: a page of a long list copies none of the rows it holds.
  expect(list.rows.value).toBe(held)
  expect([uids(list), count.value, told]).toEqual([[30, 29, 28, 27, 26], 5, 1])
  // The next page goes on below the page's last row.
  expect(list.end()?.uid).toBe(26)
})
