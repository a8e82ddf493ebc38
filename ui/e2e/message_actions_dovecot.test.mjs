// The bulk bar and the folder menu through the real program against Dovecot: two messages
// marked read, one archived, and a whole folder moved into the trash, each checked in the
// server's own Maildir. Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, read_if_there, record_toasts, start_peer, until, wait_toast } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const message = (subject) =>
  [`From: Eva Nová <eva@example.org>`, 'To: tester@localhost', `Subject: ${subject}`, 'Date: Mon, 14 Dec 2026 09:00:00 +0000',
    `Message-ID: <${subject.replace(/\W/g, '')}@example.org>`, '', 'Ahoj.', ''].join('\n')

// The files of one Maildir folder ('' is INBOX), as [name, text].
const mail_files = (maildir, folder) => {
  const base = folder ? join(maildir, `.${folder}`) : maildir
  return ['cur', 'new'].flatMap((sub) => {
    const d = join(base, sub)
    if (!existsSync(d)) return []
    return readdirSync(d).flatMap((f) => {
      const text = read_if_there(join(d, f))
      return text === null ? [] : [[f, text]]
    })
  })
}

// Waits for the server to show `check`, failing with `what`.
async function on_server(what, check) {
  await until(check)
  assert.ok(check(), what)
}

describe('message actions through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    for (const [i, subject] of ['Jedna', 'Dva', 'Tri'].entries()) writeFileSync(join(seed, `0${i}`), message(subject))
    mkdirSync(join(seed, 'Projekty'))
    for (const [i, subject] of ['Stary prvy', 'Stary druhy'].entries()) writeFileSync(join(seed, 'Projekty', `0${i}`), message(subject))
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  const row = (subject) => page.locator('.row').filter({ hasText: subject }).first()
  const flags_of = (subject) => {
    const hit = mail_files(dovecot.env.MAILDIR, '').find(([, text]) => text.includes(`Subject: ${subject}`))
    return hit ? (hit[0].split(':2,')[1] ?? '') : null
  }

  it('marks read and archives from the bulk bar', async () => {
    await row('Jedna').locator('.pick').click()
    await row('Dva').locator('.pick').click()
    await page.locator('.bulk-bar').getByRole('button', { name: 'Prečítané', exact: true }).click()
    await on_server('both marked \\Seen on the server', () => flags_of('Jedna')?.includes('S') && flags_of('Dva')?.includes('S'))
    assert.equal(flags_of('Tri')?.includes('S'), false)
    // The server has the flags before the page has its answer, which then clears the selection:
    // a pick made before that would be cleared with it.
    await page.locator('.bulk-bar').waitFor({ state: 'hidden' })

    await row('Tri').locator('.pick').click()
    await page.locator('.bulk-bar').getByRole('button', { name: 'Archivovať', exact: true }).click()
    await on_server('the message is in Archive', () => mail_files(dovecot.env.MAILDIR, 'Archive').some(([, t]) => t.includes('Subject: Tri')))
    await on_server('and no longer in INBOX', () => flags_of('Tri') === null)
  })

  it('moves a whole folder into the trash from the folder menu', async () => {
    await record_toasts(page)
    const folder = page.locator('.side-item.folder').filter({ hasText: 'Projekty' })
    if (!(await folder.isVisible())) await page.locator('.account-row').first().click()
    await folder.click()
    await row('Stary prvy').waitFor()
    await page.getByRole('button', { name: 'Ďalšie akcie' }).click()
    await page.getByRole('button', { name: 'Presunúť všetko do koša' }).click()
    await page.getByRole('button', { name: 'Presunúť do koša', exact: true }).click()
    await wait_toast(page, 'Hotovo: 2 správy')
    assert.equal(mail_files(dovecot.env.MAILDIR, 'Projekty').length, 0)
    assert.equal(mail_files(dovecot.env.MAILDIR, 'Trash').length, 2)
  })
})
