import { expect, it } from 'vitest'
import { delete_count_text, foreign_results, on_behalf_text, forward_preset, org_domain, reply_all_lists, reply_choice, reply_preset, sender_address, sender_vouched, unvouched_reason, with_spam_rule } from './reader'
import type { MessageDetail } from './types'

const msg = (o: Partial<MessageDetail>): MessageDetail => ({
  uid: 1, subject: 'Ponuka', from: 'Eva <eva@firma.sk>', from_email: 'eva@firma.sk', to: 'ja@moj.sk', cc: '', date: '2026-03-03T10:00:00Z', html: '<p>x</p>', text: null,
  attachments: [], message_id: '<a@firma.sk>', in_reply_to: '', receipt_to: '', overenie: { overena_domena: true, dovod_neoverenia: '' }, ...o,
})

it.each([
  ['mail.firma.co.uk', 'firma.co.uk'],
  ['a.b.firma.sk', 'firma.sk'],
  ['firma.sk', 'firma.sk'],
  ['x.com.sk', 'x.com.sk'],
  ['x.co.uk.example', 'uk.example'],
])('org domain of %s', (d, want) => expect(org_domain(d)).toBe(want))

// Whom the reader trusts (the "Vždy od" list of remote content, a remembered reply choice) is
// the address the back end parsed, never one the sender wrote into the display name.
it.each([
  ['"boss@test.local" <zly@cudzi.example>', 'zly@cudzi.example'],
  ['"Boss <boss@test.local>" <zly@cudzi.example>', 'zly@cudzi.example'],
  ['"x ‹boss@test.local>" <zly@cudzi.example>', 'zly@cudzi.example'],
  ['"<boss@test.local>"\r\n <zly@cudzi.example>', 'zly@cudzi.example'],
])('the sender of %s is the parsed address', (from, parsed) => {
  const d = msg({ from, from_email: parsed, reply_to: 'boss@test.local' })
  expect(sender_address(d, { from_email: 'boss@test.local' })).toBe(parsed)
  expect(reply_choice(d, { odpoved_na: { 'boss@test.local': 'reply_to' } })).toEqual({ ask: true })
})

// Whatever the sender's name earned holds only on mail its domain vouched for.
const FORGED = { dmarc: 'fail', overena_domena: false, dovod_neoverenia: 'Doména firma.sk túto správu neoverila (DMARC).' }
it.each([
  [{ overena_domena: true, dovod_neoverenia: '' }, true, ''],
  [FORGED, false, 'Doména firma.sk túto správu neoverila (DMARC).'],
  [{ overena_domena: 'true' }, false, 'Nedá sa overiť, že správa naozaj prišla od tohto odosielateľa.'],
  [undefined, false, 'Nedá sa overiť, že správa naozaj prišla od tohto odosielateľa.'],
])('verification %j vouches %s', (overenie, vouched, reason) => {
  const d = msg({ overenie })
  expect(sender_vouched(d)).toBe(vouched)
  expect(unvouched_reason(d)).toBe(reason)
  const remembered = reply_choice(msg({ overenie, reply_to: 'x@iny.sk' }), { odpoved_na: { 'eva@firma.sk': 'reply_to' } })
  expect(remembered).toEqual(vouched ? { ask: false, target: 'reply_to', stored: true } : { ask: true })
})

it('names a differing Sender', () => {
  expect(on_behalf_text(msg({ sender: 'pomocnik@agentura.example' }))).toBe('pomocnik@agentura.example odoslal v mene eva@firma.sk')
  expect(on_behalf_text(msg({}))).toBe('')
})

it('names the results headers other servers wrote', () => {
  expect(foreign_results(msg({ overenie: { cudzie_servery: ['mx.evil.example', ''] } }))).toEqual([
    'hlavička od cudzieho servera: mx.evil.example — neráta sa',
    'hlavička od cudzieho servera: (bez mena) — neráta sa',
  ])
  expect(foreign_results(msg({ overenie: FORGED }))).toEqual([])
})

it('without a parsed address on the message the row\'s parsed one counts, never the From text', () => {
  const d = msg({ from: '"x" <boss@test.local>', from_email: undefined })
  expect(sender_address(d, { from_email: ' Zly@Cudzi.example ' })).toBe('zly@cudzi.example')
  expect(sender_address(d)).toBe('')
  expect(sender_address(null, { from_email: 'a@b.sk' })).toBe('a@b.sk')
})

it('reply-to in another case replies to the sender; a stored "from" answers without asking', () => {
  expect(reply_choice(msg({ reply_to: 'EVA@firma.sk' }), null)).toEqual({ ask: false, target: 'from', stored: false })
  expect(reply_choice(msg({ reply_to: 'x@iny.sk' }), null)).toEqual({ ask: true })
  const stored = reply_choice(msg({ reply_to: 'x@iny.sk' }), { odpoved_na: { 'eva@firma.sk': 'from' } })
  expect(stored).toEqual({ ask: false, target: 'from', stored: true })
  const p = reply_preset(msg({ reply_to: 'x@iny.sk' }), 'from', true)
  expect(p.odpovedInam).toBeUndefined()
  expect(p.to).toBe('Eva <eva@firma.sk>')
  expect(p.subject).toBe('Re: Ponuka')
  const q = reply_preset(msg({ reply_to: 'x@iny.sk', subject: 'RE: a' }), 'reply_to', true)
  expect(q).toMatchObject({ to: 'x@iny.sk', subject: 'RE: a', odpovedInam: { replyTo: 'x@iny.sk', from: 'Eva <eva@firma.sk>' }, inReplyTo: '<a@firma.sk>' })
})

it('a reply says above the quote who wrote it and when', () => {
  const when = new Date('2026-03-03T10:00:00Z').toLocaleString('sk-SK')
  const q = reply_preset(msg({ from: 'Eva <eva@firma.sk>' }), 'from', false).quote ?? ''
  expect(q).toContain(`>Dňa ${when} Eva &lt;eva@firma.sk&gt; napísal(a):</div><blockquote`)
  expect(q.indexOf('napísal(a):')).toBeLessThan(q.indexOf('<p>x</p>'))
  expect(reply_preset(msg({ date: '', from: '' }), 'from', false).quote).toContain('>odosielateľ napísal(a):</div>')
})

it('a reply continues the chain of the message it answers', () => {
  expect(reply_preset(msg({ references: '<r0@x> <r1@x>' }), 'from', false)).toMatchObject({ inReplyTo: '<a@firma.sk>', references: '<r0@x> <r1@x>' })
  expect(reply_preset(msg({}), 'from', false).references).toBe('')
})

it('reply to all leaves out the own addresses and repeats', () => {
  expect(reply_all_lists(msg({ to: 'ja@moj.sk' }), ['ja@moj.sk'])).toEqual({ to: ['Eva <eva@firma.sk>'], cc: [] })
  expect(reply_all_lists(msg({ to: 'JA@moj.sk; peter@x.sk', cc: 'eva@firma.sk, zuzka@x.sk' }), ['ja@moj.sk'])).toEqual({
    to: ['Eva <eva@firma.sk>', 'peter@x.sk'],
    cc: ['zuzka@x.sk'],
  })
})

it('forward keeps a Fwd subject and escapes the header', () => {
  const p = forward_preset(msg({ subject: 'fw: x', from: 'A <a@b.sk>', html: null, text: '<b>' }), [])
  expect(p.subject).toBe('fw: x')
  expect(p.quote).toContain('Od: A &lt;a@b.sk&gt;')
  expect(p.quote).toContain('<pre style="white-space:pre-wrap;font-family:inherit">&lt;b&gt;</pre>')
  expect(forward_preset(msg({}), []).subject).toBe('Fwd: Ponuka')
})

it.each([
  [1, '1 správa sa zmaže zo servera bez možnosti obnovy.'],
  [3, '3 správy sa zmažú zo servera bez možnosti obnovy.'],
  [7, '7 správ sa zmaže zo servera bez možnosti obnovy.'],
])('delete text %i', (n, t) => expect(delete_count_text(n)).toBe(t))

it('a block rule replaces an allow rule; a word rule and the scores stay', () => {
  const p = { spam: { skore: 5, prah: 6, pravidla: [{ id: '1', druh: 'povol', hodnota: 'x@y.sk', ucet: '', vytvorene: '' }, { id: '2', druh: 'slovo', hodnota: 'x@y.sk', ucet: '', vytvorene: '' }] } }
  const got = with_spam_rule(p, 'blok', ' X@Y.sk ', 'n', new Date('2026-01-01T00:00:00Z'))
  expect(got.spam).toEqual({ skore: 5, prah: 6, pravidla: [p.spam.pravidla[1], { id: 'n', druh: 'blok', hodnota: 'x@y.sk', ucet: '', vytvorene: '2026-01-01T00:00:00.000Z' }] })
})
