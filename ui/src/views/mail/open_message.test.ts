import { expect, it } from 'vitest'
import { useOpenMessage } from './open_message'
import { install_fake_bridge, settle, summary } from '../../composables/fake_bridge'

const detail = (extra: Record<string, unknown> = {}) => ({
  uid: 7, subject: 'Ahoj', from: 'Jana <jana@example.test>', to: '', cc: '', date: '', html: '<p>Ahoj</p>', text: null,
  attachments: [], message_id: '', in_reply_to: '', receipt_to: '', ...extra,
})

it.each([
  ['a cache that could not be written is said beside the message', { cache_upozornenie: 'nepodarilo sa uložiť do cache: disk je plný' }, ['nepodarilo sa uložiť do cache: disk je plný']],
  ['a message kept in the cache says nothing', {}, []],
])('%s', async (_name, extra, notices) => {
  install_fake_bridge({ get_message: detail(extra) })
  const said: string[] = []
  const msg = useOpenMessage({
    row: () => summary(7),
    profile: () => null,
    contacts: () => undefined,
    seen: () => {},
    reset: () => {},
    addContact: () => {},
    notice: (t) => said.push(t),
  })
  await settle()
  expect(msg.detail.value?.html).toBe('<p>Ahoj</p>')
  expect(said).toEqual(notices)
})

// The plain-http sources are what the view held back while images load, counted by the view's
// own pass; a count made in another state (nothing remote loads, or all does) tells of none.
it.each([
  ['images loading, plain http held back', 3, 'https', 3],
  ['nothing remote loading', 5, 'none', 0],
  ['all loading after the second step', 0, 'http', 0],
] as const)('%s', async (_name, held, state, insecure) => {
  install_fake_bridge({ get_message: detail({ html: '<img src="http://example.test/a.png">' }) })
  const msg = useOpenMessage({
    row: () => summary(7), profile: () => null, contacts: () => undefined, seen: () => {}, reset: () => {}, addContact: () => {},
  })
  await settle()
  expect(msg.insecure.value).toBe(0)
  msg.viewShown(held, state)
  expect(msg.insecure.value).toBe(insecure)
  expect(msg.totalBlocked.value).toBe(held)
})
