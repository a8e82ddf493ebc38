import { describe, expect, it } from 'vitest'
import { install_fake_bridge } from '../composables/fake_bridge'
import { CallError } from './bridge'
import { outgoing_preset, plan_input, take_back_original } from './scheduled'

describe('outgoing_preset', () => {
  it('carries every member of the stored message back into the composer', () => {
    const p = outgoing_preset({
      to: ['a@x.sk', 'b@x.sk'], cc: ['c@x.sk'], bcc: [], subject: 'Plán', text: 't',
      html: '<p>Ahoj <img src="cid:img1.5@tarvion"> a <img src="cid:img2.5@tarvion"></p>',
      in_reply_to: '<m1@x>', references: '<r0@x>', read_receipt: true,
      inline_images: [{ cid: 'img1.5@tarvion', mime: 'image/png', data: 'AAA' }, { cid: 'img2.5@tarvion', mime: 'image/gif', data: 'BBB' }],
      attachments: [{ name: 'a.pdf', mime: 'application/pdf', data: 'UERG' }],
    })
    expect(p).toEqual({
      to: 'a@x.sk, b@x.sk', cc: 'c@x.sk', bcc: '', subject: 'Plán', quote: '', inReplyTo: '<m1@x>', references: '<r0@x>',
      draft: '<p>Ahoj <img src="data:image/png;base64,AAA"> a <img src="data:image/gif;base64,BBB"></p>',
      attachments: [{ name: 'a.pdf', mime: 'application/pdf', data: 'UERG' }], readReceipt: true, noSig: true,
    })
  })

  it('reads a sparse or odd record without failing', () => {
    const p = outgoing_preset({ to: 'x' as unknown as string[], attachments: [{ name: 1 }], inline_images: null })
    expect(p).toMatchObject({ to: '', subject: '', draft: '', attachments: [], readReceipt: false })
  })
})

describe('editing a planned message', () => {
  it('the preset names the entry it replaces and its time', () => {
    const p = outgoing_preset({ to: ['a@x.sk'], subject: 'Plán' }, { id: 7, sendAt: '2030-01-01T08:00:00+00:00' })
    expect(p.replaces).toEqual({ id: 7, sendAt: '2030-01-01T08:00:00+00:00' })
  })

  it('the plan picker starts at the entry\'s own time, in local time', () => {
    const at = new Date(2030, 0, 1, 8, 5)
    expect(plan_input(at.toISOString())).toBe('2030-01-01T08:05')
    expect(plan_input('zlý čas')).toBeNull()
  })

  it.each([
    ['taken out of the queue', null, null],
    ['gone meanwhile (sent)', () => {
      throw new CallError('správa už vo fronte na odoslanie nie je — medzitým sa asi odoslala alebo ju zmazalo iné okno; pozri priečinok Odoslané', 'nenajdene', 'fronta_bez_spravy')
    },
      'Pôvodná naplánovaná správa už vo fronte nie je (možno sa medzitým odoslala). Skontroluj Odoslané; ďalšie stlačenie pošle úpravu ako novú správu.'],
    ['another failure', new Error('databáza je zamknutá'), 'Pôvodná naplánovaná správa sa nedala zrušiť: databáza je zamknutá'],
  ])('before the edit is planned or sent, the original: %s', async (_name, answer, problem) => {
    const fake = install_fake_bridge({ outbox_cancel: answer ?? null })
    expect(await take_back_original({ id: 7, sendAt: '2030-01-01T08:00:00+00:00' })).toBe(problem)
    expect(fake.calls.map((c) => c[0])).toEqual(['outbox_cancel'])
  })
})
