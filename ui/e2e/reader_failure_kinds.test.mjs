// The reader in Chromium decides on the kind a failed opening carries, never on its text:
// "Skúsiť znova" only where trying again may help (a server out of reach), never for a
// refusal by a rule or a fault of the program's own, whose sentences say who decides.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

function summary(uid, subject) {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Eva Nová', from_email: 'eva@example.org',
    date: `2026-12-${10 + uid}T10:00:00Z`, seen: true, flagged: false, snippet: 'úryvok', size: 1000,
    has_attachments: false, message_id: `<k${uid}@example.org>`, thread_id: `<k${uid}@example.org>`,
  }
}
const FAILURES = [
  { uid: 3, kind: 'nedostupne', text_id: 'cas_vyprsal', error: 'IMAP: server neodpovedal včas — skús to o chvíľu znova', retry: true },
  {
    uid: 2, kind: 'politika', text_id: 'tls_politika',
    error: 'IMAP: politika zabezpečenia tohto počítača odmieta TLS 1.0, server ponúka TLS 1.0 — požiadaj správcu servera o silnejšie zabezpečenie',
    retry: false,
  },
  { uid: 1, kind: 'chyba_programu', text_id: 'zly_argument', error: 'okno poslalo príkaz s neplatnou hodnotou — obnov okno (F5)', retry: false },
]
const DETAIL = {
  uid: 3, subject: 'Prišla', from: 'Eva Nová <eva@example.org>', to: 'ja@firma.example', cc: '', date: '2026-12-13T10:00:00Z',
  html: null, text: 'Už to ide.', message_id: '<k3@example.org>', in_reply_to: '', receipt_to: '', attachments: [],
}

describe('a failed opening in the reader', () => {
  let s, page
  const asked = { 1: 0, 2: 0, 3: 0 }
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: FAILURES.map((f) => summary(f.uid, `Správa ${f.kind}`)),
      commands: {
        get_message: (a) => {
          const f = FAILURES.find((x) => x.uid === a.uid)
          asked[a.uid]++
          // Out of reach once: the second try is answered.
          if (f.uid === 3 && asked[3] > 1) return DETAIL
          throw { error: f.error, kind: f.kind, text_id: f.text_id }
        },
      },
    })
    page = s.page
  })
  after(async () => s?.stop())

  for (const f of FAILURES) {
    it(`${f.kind}: says the sentence${f.retry ? ' and offers to try again' : ', never offers to try again'}`, async () => {
      await page.locator('.row', { hasText: `Správa ${f.kind}` }).click()
      await page.getByText(f.error.replace(/^IMAP: /, ''), { exact: false }).first().waitFor()
      const retry = page.getByRole('button', { name: 'Skúsiť znova' })
      assert.equal(await retry.count(), f.retry ? 1 : 0)
      if (!f.retry) return
      await retry.click()
      await page.locator('.reader-subject', { hasText: 'Prišla' }).waitFor()
      assert.equal(asked[3], 2)
    })
  }
})
