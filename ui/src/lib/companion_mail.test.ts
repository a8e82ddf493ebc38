import { describe, expect, it } from 'vitest'
import {
  attachment_title, companion_account, count_text, mailbox_for_notification, new_message_preset, platform_time,
  reply_preset, shown_mailboxes, thread_row, type KabrixSprava, type KabrixVlakno, type KabrixVlaknoDetail,
} from './companion_mail'
import type { KabrixPostaUcet } from './types'

const box: KabrixPostaUcet = { id: 7, nazov: 'Podpora', email: 'podpora@firma.example', neprecitane: 2 }
const msg = (over: Partial<KabrixSprava>): KabrixSprava => ({
  id: 1, smer: 'inbound', od_meno: 'Eva Malá', od_email: 'eva@klient.example', komu: 'podpora@firma.example', kopia: '',
  datum: '2026-03-02 09:15:00', html: '<p>Dobrý deň</p>', text: null, message_id: '<m1@klient.example>', prilohy: [], ...over,
})
const thread = (spravy: KabrixSprava[], over: Partial<KabrixVlaknoDetail> = {}): KabrixVlaknoDetail => ({
  id: 55, predmet: 'Objednávka', ucet_id: 7, spravy, ...over,
})

describe('companion mail', () => {
  const times: [string, string][] = [
    ['2026-03-02 09:15:00', '2026-03-02T09:15:00.000Z'],
    ['2026-03-02T09:15:00Z', '2026-03-02T09:15:00.000Z'],
    ['2026-03-02T10:15:00+01:00', '2026-03-02T09:15:00.000Z'],
  ]
  it.each(times)('reads %s', (t, want) => expect(platform_time(t).toISOString()).toBe(want))

  const counts: [number, string][] = [[1, '1 správa'], [2, '2 správy'], [4, '4 správy'], [5, '5 správ'], [11, '11 správ']]
  it.each(counts)('%i', (n, want) => expect(count_text(n)).toBe(want))

  it('a thread row names the recipient of outbound threads and the attachment in the chip', () => {
    const v: KabrixVlakno = {
      id: 1, predmet: 'Ponuka', od_email: 'eva@klient.example', od_meno: '', komu: 'jan@x.example', datum: '2026-03-02 09:15',
      pocet: 3, precitane: false, prilohy: true, smer: 'outbound',
    }
    const r = thread_row(v, box)
    expect([r.who, r.count, r.chip, r.unread]).toEqual(['Komu: jan@x.example', 3, 'Kabrix · Podpora · príloha', true])
    expect(thread_row({ ...v, smer: 'inbound', pocet: 1, prilohy: false }, box)).toMatchObject({ who: 'eva@klient.example', count: 0, chip: 'Kabrix · Podpora' })
  })

  it('a reply answers the last incoming message from the thread\'s mailbox', () => {
    const d = thread([msg({ id: 1 }), msg({ id: 2, od_meno: 'Ján', od_email: 'jan@klient.example', message_id: '<m2@x>', html: null, text: 'a < b' }), msg({ id: 3, smer: 'outbound', message_id: '<m3@x>' })])
    const p = reply_preset(d, box)!
    expect(p.to).toBe('Ján <jan@klient.example>')
    expect(p.subject).toBe('Re: Objednávka')
    expect(p.inReplyTo).toBe('<m2@x>')
    expect(p.quote).toContain('a &lt; b')
    expect(p.kabrix).toEqual({ ucetId: 7, vlaknoId: 55, email: 'podpora@firma.example' })
  })

  it('a thread of only outbound messages answers the last one; a missing mailbox number is 0', () => {
    const d = thread([msg({ smer: 'outbound', od_meno: '', message_id: '<o@x>' })], { ucet_id: null, predmet: 'Re: Ponuka' })
    const p = reply_preset(d, box)!
    expect([p.to, p.subject, p.inReplyTo, p.kabrix!.ucetId]).toEqual(['eva@klient.example', 'Re: Ponuka', '<o@x>', 0])
  })

  it('a new message goes from the mailbox shown, through its pseudo-account', () => {
    const p = new_message_preset(box)
    expect(p.kabrix).toEqual({ ucetId: 7, vlaknoId: null, email: 'podpora@firma.example' })
    expect(companion_account(p.kabrix!)).toMatchObject({ id: 'kabrix:7', email: 'podpora@firma.example', color: '#1E3A6E', imap_port: 0, auth: 'heslo' })
  })

  it('the notification button names a listed mailbox or none', () => {
    expect(mailbox_for_notification([box])).toBe(box)
    expect(mailbox_for_notification([])).toBeNull()
  })

  it('lists only the chosen mailboxes when some are chosen', () => {
    const other = { ...box, id: 8 }
    expect(shown_mailboxes([box, other], [8])).toEqual([other])
    expect(shown_mailboxes([box, other], [])).toEqual([box, other])
    expect(shown_mailboxes([box, other], undefined)).toEqual([box, other])
  })

  it('attachment titles', () => {
    expect(attachment_title({ nazov: 'a.pdf', url: 'u', velkost: 2560 })).toBe('3 kB · stiahnuť a otvoriť')
    expect(attachment_title({ nazov: 'a.pdf', url: 'u' })).toBe('stiahnuť a otvoriť')
  })
})
