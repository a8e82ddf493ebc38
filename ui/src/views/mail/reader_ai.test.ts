import { expect, it } from 'vitest'
import { useReaderAi } from './reader_ai'
import { install_fake_bridge, settle, summary } from '../../composables/fake_bridge'
import type { MessageDetail } from '../../lib/types'

// The conversation's summary reads the other thread messages without opening them: no
// get_message (which marks a message read here and on the server), only their bodies, and
// not those already loaded.
it('the conversation summary reads thread bodies without marking them read', async () => {
  const fake = install_fake_bridge({
    thread_body: (args) => ({ html: null, text: `telo ${args.uid}` }),
    get_message: { html: null, text: 'otvorená' },
    ai_run: { text: 'zhrnutie', nalezy: [] },
  })
  const open = summary(3, { date: '2026-12-03T10:00:00+00:00' })
  const loaded = summary(2, { date: '2026-12-02T10:00:00+00:00' })
  const other = summary(1, { date: '2026-12-01T10:00:00+00:00' })
  const cache = new Map<string, MessageDetail>([[`a1|INBOX|2`, { html: null, text: 'načítaná' } as MessageDetail]])
  const ai = useReaderAi({
    row: () => open,
    key: () => 'k',
    detail: () => ({ html: null, text: 'otvorená' }) as MessageDetail,
    on: () => true,
    thread: () => [loaded, other],
    cache,
    accountEmail: () => 'ja@firma.sk',
    sender: () => '',
    sentFolder: () => '',
    reply: async () => {},
  })
  ai.conversation()
  await settle()
  expect(fake.names()).toEqual(['thread_body', 'ai_run'])
  expect(fake.calls[0][1]).toEqual({ accountId: 'a1', folder: 'INBOX', uid: 1 })
})
