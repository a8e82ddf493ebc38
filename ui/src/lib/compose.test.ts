import { expect, it } from 'vitest'
import { assemble_outgoing_html, attachment_size_text, build_outgoing, compose_title, files_its_own_sent_copy, fits, needs_discard_confirm, send_answer_news, sent_copy_problem, signature_for } from './compose'
import type { Account } from './types'

const acc = (id: string, email: string) => ({ id, email, name: '' }) as Account

it('pasted images become cid parts; signature and quote images stay', () => {
  const body = '<p>a</p><img src="data:image/png;base64,iVBOR" alt="x"><img src=\'data:IMAGE/SVG+XML;base64,PHN2\'>'
  const got = assemble_outgoing_html(body, '<img src="data:image/png;base64,SIG">', '<img src="data:image/png;base64,Q">', 42)
  expect(got.inline_images).toEqual([
    { cid: 'img1.42@tarvion', mime: 'image/png', data: 'iVBOR' },
    { cid: 'img2.42@tarvion', mime: 'image/svg+xml', data: 'PHN2' },
  ])
  expect(got.html).toContain('src="cid:img1.42@tarvion"')
  expect(got.html).toContain("src='cid:img2.42@tarvion'")
  expect(got.html).toContain('base64,SIG')
  expect(got.html).toContain('<div style="margin-top:24px"><img src="data:image/png;base64,Q"></div>')
})

it('the outgoing record has all ten fields and recipients as written', () => {
  const o = build_outgoing({ to: 'Novák, Ján <jan@x.sk>', cc: '', bcc: 'b@x.sk', subject: 'S', body: 'x', signature: null, quote: '', read_receipt: true, in_reply_to: '<m@x>', attachments: [] }, 1)
  expect(Object.keys(o).sort()).toEqual(['attachments', 'bcc', 'cc', 'html', 'in_reply_to', 'inline_images', 'read_receipt', 'references', 'subject', 'text', 'to'])
  expect(o.to).toEqual(['"Novák, Ján" <jan@x.sk>'])
  expect(o.bcc).toEqual(['b@x.sk'])
})

it('the copy problem of a send answer', () => {
  expect(sent_copy_problem(null)).toBe('')
  expect(sent_copy_problem({})).toBe('')
  expect(sent_copy_problem({ kopia_chyba: 7 })).toBe('')
  expect(sent_copy_problem({ kopia_chyba: 'Správa bola odoslaná, ale…' })).toBe('Správa bola odoslaná, ale…')
  expect(send_answer_news({ kopia_chyba: 'Správa bola odoslaná, ale…' })).toBe('Správa bola odoslaná, ale…')
  expect(send_answer_news(null)).toBe('')
  expect(send_answer_news({ mozno_odoslana: 'SMTP: odpoveď neprišla (x)' })).toBe(
    'Správa možno odoslaná: SMTP: odpoveď neprišla (x). Nájdeš ju v Naplánovaných, kde rozhodneš, čo s ňou.')
})

it('three files of 10 MiB: the third does not fit', () => {
  const ten = 10 * 1024 * 1024
  const a = { name: 'a', mime: 'x', data: 'A'.repeat(Math.ceil((ten * 4) / 3)) }
  expect(fits([], ten)).toBe(true)
  expect(fits([a], ten)).toBe(true)
  expect(fits([a, a], ten)).toBe(false)
})

it('signature: account, then group, then the first; on a switch no fallback', () => {
  const profile = {
    account_groups: { 'b@x.sk': 'g1' },
    signatures: [{ id: 's0', name: 'P', html: '' }, { id: 's1', name: 'A', html: '', default_for: ['a'] }, { id: 's2', name: 'G', html: '', default_for: ['grp:g1'] }],
  }
  expect(signature_for(profile, acc('a', 'a@x.sk'), true)).toBe('s1')
  expect(signature_for(profile, acc('b', 'B@x.sk'), true)).toBe('s2')
  expect(signature_for(profile, acc('c', 'c@x.sk'), true)).toBe('s0')
  expect(signature_for(profile, acc('c', 'c@x.sk'), false)).toBeNull()
})

it.each([
  [{ inReplyTo: '<a>' }, 'Odpoveď'],
  [{ subject: 'FWD: x' }, 'Preposlanie'],
  [{ attachments: [{ name: 'a', mime: 'b', data: '' }] }, 'Preposlanie'],
  [{ subject: 'x' }, 'Nová správa'],
  // A planned message taken into the composer, with an attachment and a reply's chain.
  [{ replaces: { id: 3, sendAt: '2030-01-01T08:00:00+00:00' }, attachments: [{ name: 'a', mime: 'b', data: '' }] }, 'Úprava naplánovanej správy'],
  [{ replaces: { id: 3, sendAt: '2030-01-01T08:00:00+00:00' }, inReplyTo: '<a>' }, 'Úprava naplánovanej správy'],
])('title of %j', (p, t) => expect(compose_title(p)).toBe(t))

it('discard asks once something was written', () => {
  expect(needs_discard_confirm('<p><br></p>', '', '', {})).toBe(false)
  expect(needs_discard_confirm('', '', 'a@b.sk', { to: 'a@b.sk' })).toBe(false)
  expect(needs_discard_confirm('', '', 'a@b.sk', {})).toBe(true)
  expect(needs_discard_confirm('<p>ahoj</p>', '', '', {})).toBe(true)
})

it('an attachment pill gives small files in bytes, not "0 kB"', () => {
  const pill = (bytes: number) => attachment_size_text({ name: 'a', mime: 'text/plain', data: btoa('x'.repeat(bytes)) })
  expect([pill(3), pill(300), pill(5 * 1024), pill(3 * 1048576)]).toEqual(['3 B', '300 B', '5 kB', '3.0 MB'])
})

it.each([
  ['imap.gmail.com', true], ['imap.googlemail.com', true], ['IMAP.GMAIL.COM.', true],
  ['gmail.firma.sk', false], ['mygmail.example.com', false], ['imap.gmail.com.example.net', false],
])('%s files its own sent copy: %s', (host, own) => expect(files_its_own_sent_copy(host)).toBe(own))
