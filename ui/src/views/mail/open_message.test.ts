import { expect, it } from 'vitest'
import { useOpenMessage } from './open_message'
import { install_fake_bridge, settle, summary } from '../../composables/fake_bridge'
import { CallError } from '../../lib/bridge'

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

// A failed load is offered again only where that may help; a message gone from the server
// leaves the list, and a refused login asks for the password, each handed to the window.
it.each([
  ['out of reach', 'nedostupne', 'cas_vyprsal', true, []],
  ['gone from the server', 'nenajdene', 'sprava_na_serveri_neexistuje_uid', false, ['gone']],
  ['a refused login', 'prihlasenie', 'prihlasenie_odmietnute', false, ['login']],
  ['refused by a policy', 'politika', 'tls_politika', false, []],
  ['anything else', 'ine', 'imap_chyba', true, []],
] as const)('a load that failed %s', async (_name, kind, id, retry, handed) => {
  install_fake_bridge({
    get_message: () => {
      throw new CallError('čo sa stalo — čo urobiť', kind, id)
    },
  })
  const told: string[] = []
  const msg = useOpenMessage({
    row: () => summary(7), profile: () => null, contacts: () => undefined, seen: () => {}, reset: () => {}, addContact: () => {},
    gone: () => told.push('gone'),
    loginRefused: () => told.push('login'),
  })
  await settle()
  expect(msg.loadError.value).toBe('čo sa stalo — čo urobiť')
  expect(msg.loadRetry.value).toBe(retry)
  expect(told).toEqual(handed)
})
