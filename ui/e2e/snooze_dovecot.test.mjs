// Snoozing from the reader through the real program against Dovecot: the message leaves
// the inbox for the server folder "Odlozene", is listed under "Odložené", and "Vrátiť"
// brings it back unread and starred. Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { ipc, open_session, record_toasts, start_peer, wait_toast } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const MESSAGE = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Faktúra za december',
  'Date: Mon, 14 Dec 2026 09:00:00 +0000',
  'Message-ID: <faktura-12@example.org>',
  '',
  'Posielam faktúru.',
  '',
].join('\n')

// Maildir file names of one folder ("" is INBOX), with their flags after ":2,".
const files_of = (maildir, folder) => {
  const base = folder ? join(maildir, '.' + folder) : maildir
  return ['new', 'cur'].flatMap((d) => (existsSync(join(base, d)) ? readdirSync(join(base, d)) : []))
}

describe('snooze through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-faktura:2,S'), MESSAGE)
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    const added = await ipc(page, 'add_account', {
      input: {
        name: 'Dovecot', email: `Éva.${dovecot.env.USER}@localhost`, imap_host: '127.0.0.1', imap_port: Number(dovecot.env.IMAPS_PORT),
        imap_security: 'tls', smtp_host: '127.0.0.1', smtp_port: 1, smtp_security: 'tls', username: dovecot.env.USER,
        password: dovecot.env.PASSWORD, color: '#C4362C',
      },
    })
    assert.ok('ok' in added, JSON.stringify(added))
    await page.reload()
    await record_toasts(page)
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('leaves the inbox, is listed as snoozed and comes back unread and starred', async () => {
    const row = page.locator('.row').filter({ hasText: 'Faktúra za december' }).first()
    await row.click()
    await page.locator('.reader-subject').filter({ hasText: 'Faktúra za december' }).waitFor()
    await page.getByRole('button', { name: 'Odložiť' }).first().click()
    await page.locator('.menu button').first().click()
    await wait_toast(page, 'Odložené na ')
    await row.waitFor({ state: 'detached' })
    assert.equal(files_of(dovecot.env.MAILDIR, '').length, 0)
    assert.equal(files_of(dovecot.env.MAILDIR, 'Odlozene').length, 1)

    await page.locator('.sidebar .side-item').filter({ hasText: 'Odložené' }).first().click()
    const entry = page.locator('.rows.snoozed .row').filter({ hasText: 'Faktúra za december' })
    await entry.waitFor()
    assert.match(await entry.textContent(), /éva\./)
    await entry.getByRole('button', { name: 'Vrátiť' }).click()
    await wait_toast(page, 'Vrátené do doručených')
    await page.getByText('Nič nie je odložené').waitFor()
    const back = files_of(dovecot.env.MAILDIR, '')
    assert.equal(back.length, 1)
    const flags = back[0].split(':2,')[1] ?? ''
    assert.ok(flags.includes('F') && !flags.includes('S'), back[0])
  })
})
