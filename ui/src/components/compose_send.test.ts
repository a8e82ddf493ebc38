import { beforeEach, expect, it } from 'vitest'
import { ref } from 'vue'
import { install_fake_bridge, type FakeBridge } from '../composables/fake_bridge'
import { CallError } from '../lib/bridge'
import { build_outgoing, type ComposePreset } from '../lib/compose'
import { useComposeSend } from './compose_send'

let fake: FakeBridge
beforeEach(() => {
  fake = install_fake_bridge({ send_message: null, send_later: 7, outbox_cancel: null, kabrix_posta_odoslat: null })
})

function composer(preset: ComposePreset, body = 'Ahoj') {
  const error = ref('')
  const news: string[] = []
  const send = useComposeSend({
    preset,
    accountId: () => 'a1',
    sentFolder: () => 'Sent',
    to: ref('eva@x.sk'),
    subject: ref('Obed'),
    error,
    outgoing: () => build_outgoing({ to: 'eva@x.sk', cc: '', bcc: '', subject: 'Obed', body, signature: null, quote: '', read_receipt: false, in_reply_to: '', attachments: [] }),
    sent: (p) => news.push(`sent ${p}`),
    scheduled: (at) => news.push(`scheduled ${at}`),
  })
  return { send, error, news }
}

it('an edited planned message takes its original out of the queue once; when it is gone already, nothing goes until asked again', async () => {
  fake.answers.outbox_cancel = () => {
    throw new CallError('správa už vo fronte na odoslanie nie je — medzitým sa asi odoslala alebo ju zmazalo iné okno; pozri priečinok Odoslané', 'nenajdene', 'fronta_bez_spravy')
  }
  const { send, error, news } = composer({ to: 'eva@x.sk', subject: 'Obed', replaces: { id: 4, sendAt: '2099-01-01T08:00:00+00:00' } })
  await send.sendNow()
  expect(fake.names()).toEqual(['outbox_cancel'])
  expect(fake.calls[0][1]).toEqual({ id: 4 })
  expect(error.value).toContain('už vo fronte nie je')
  expect(news).toEqual([])
  // The next press sends the edit as a new message, without asking the queue again.
  await send.sendNow()
  expect(fake.names()).toEqual(['outbox_cancel', 'send_message'])
  expect(news).toEqual(['sent '])
  expect(send.sending.value).toBe(false)
})

it.each([
  ['a time that is not in the future', {}, 'Ahoj', (s: ReturnType<typeof composer>['send']) => s.sendAt(new Date(Date.now() - 1000)), 'Čas odoslania musí byť v budúcnosti.'],
  ['a companion reply with an inline image', { kabrix: { ucetId: 1, vlaknoId: 2, email: 'ja@kabrix.sk' } }, '<img src="data:image/png;base64,AAAA">', (s: ReturnType<typeof composer>['send']) => s.sendNow(), 'Vložené obrázky'],
])('%s is refused before anything is sent', async (_name, preset, body, act, said) => {
  const { send, error, news } = composer({ to: 'eva@x.sk', subject: 'Obed', ...preset }, body)
  await act(send)
  expect(fake.names()).toEqual([])
  expect(error.value).toContain(said)
  expect(news).toEqual([])
})
