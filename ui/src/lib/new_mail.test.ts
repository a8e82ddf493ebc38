import { expect, it } from 'vitest'
import { desktop_note, new_mail_notes, NewMailMemory } from './new_mail'
import type { MessageSummary } from './types'

const msg = (uid: number, extra: Partial<MessageSummary> = {}): MessageSummary =>
  ({ account_id: 'a1', folder: 'INBOX', uid, subject: `Predmet ${uid}`, from_name: `Odosielateľ ${uid}`, from_email: `o${uid}@x.sk`, seen: false, ...extra }) as MessageSummary

it('the first pass is silent; later only unseen messages not met before', () => {
  const m = new NewMailMemory()
  expect(m.take([msg(1), msg(2)])).toEqual([])
  const fresh = m.take([msg(1), msg(2), msg(3), msg(4, { seen: true })])
  expect(fresh.map((x) => x.uid)).toEqual([3])
  expect(m.take([msg(3)])).toEqual([])
})

it('up to three messages give one note each, four give one summary', () => {
  expect(new_mail_notes([msg(1), msg(2, { subject: '', from_name: '' })])).toEqual([
    { title: 'Odosielateľ 1', body: 'Predmet 1' },
    { title: 'o2@x.sk', body: '(bez predmetu)' },
  ])
  expect(new_mail_notes([msg(1), msg(2), msg(3), msg(4)])).toEqual([
    { title: 'Tarvion: 4 nové správy', body: 'Odosielateľ 1: Predmet 1 · Odosielateľ 2: Predmet 2 · Odosielateľ 3: Predmet 3' },
  ])
})

it('bodies reach the notification daemon escaped', () => {
  expect(desktop_note('t', `<b>Faktúra</b> & "x" 'y'`).body).toBe('&lt;b&gt;Faktúra&lt;/b&gt; &amp; &quot;x&quot; &#39;y&#39;')
  expect(new_mail_notes([msg(1, { from_name: '<i>Ja</i>', subject: '<a href=x>klik</a>' })])[0]).toEqual({
    title: '<i>Ja</i>',
    body: '&lt;a href=x&gt;klik&lt;/a&gt;',
  })
})
