import { describe, expect, it } from 'vitest'
import { outgoing_preset } from './scheduled'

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
