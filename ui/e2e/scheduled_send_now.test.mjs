// A message scheduled for tomorrow, through the real program against Dovecot and the SMTP test
// server: it is listed under "Naplánované", and "Odoslať teraz" delivers it at once and empties
// the list. Needs the program in browser mode (TARVION_BIN) and the SMTP peer script.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { UI_ROOT, ipc, open_mail_session, record_toasts, wait_toast } from './harness.mjs'

const smtpScript = join(UI_ROOT, '..', 'scripts', 'peers', 'smtp')
const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : !existsSync(smtpScript) ? 'needs scripts/peers/smtp' : false
const files_under = (dir) => (existsSync(dir) ? readdirSync(dir).map((f) => join(dir, f)) : [])

describe('scheduled message sent now', { skip }, () => {
  let mail, smtp, page
  before(async () => {
    mail = await open_mail_session(mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-')))
    ;({ smtp, page } = mail)
  })
  after(async () => {
    await mail?.stop()
  })

  it('is listed under Naplánované and "Odoslať teraz" delivers it', async () => {
    const accounts = await ipc(page, 'list_accounts')
    const id = accounts.ok[0].id
    const tomorrow = new Date(Date.now() + 24 * 3600 * 1000).toISOString().replace(/\.\d+Z$/, '+00:00')
    const queued = await ipc(page, 'send_later', {
      accountId: id, sentFolder: null, sendAt: tomorrow,
      message: { to: ['jan@example.org'], cc: [], bcc: [], read_receipt: false, subject: 'Zajtra porada', html: '<p>Ahoj</p>', text: 'Ahoj', in_reply_to: '', inline_images: [], attachments: [] },
    })
    assert.ok('ok' in queued, JSON.stringify(queued))
    await page.reload()
    await record_toasts(page)
    await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).click()
    const row = page.locator('.rows.outbox .row').filter({ hasText: 'Zajtra porada' })
    await row.waitFor()
    await row.getByRole('button', { name: 'Odoslať teraz' }).click()
    await wait_toast(page, 'Odoslané')
    await page.getByText('Nič naplánované').waitFor()
    let eml = null
    for (let i = 0; i < 100 && !eml; i++) {
      eml = files_under(smtp.env.MAIL_DIR).find((f) => f.endsWith('.eml')) ?? null
      if (!eml) await page.waitForTimeout(100)
    }
    assert.ok(eml, 'the SMTP server received the message')
    assert.match(readFileSync(eml, 'utf8'), /^Subject: Zajtra porada\r?$/m)
  })
})
