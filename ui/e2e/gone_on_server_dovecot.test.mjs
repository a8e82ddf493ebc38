// What another client took away on the server while the window still shows it, through the
// real program against Dovecot: a message expunged meanwhile leaves the list when it is starred,
// and a folder deleted meanwhile leaves the sidebar when it is refreshed, the window going to
// the inbox; each is said once, and no toast of a failed action stays beside the stale item.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, record_toasts, start_peer, wait_toast } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const message = (subject) =>
  [`From: Eva Nová <eva@example.org>`, 'To: tester@localhost', `Subject: ${subject}`, 'Date: Mon, 14 Dec 2026 09:00:00 +0000',
    `Message-ID: <${subject.replace(/\W/g, '')}@example.org>`, '', 'Ahoj.', ''].join('\n')

describe('what another client took away on the server', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    for (const [i, subject] of ['Ostane', 'Zmizne'].entries()) writeFileSync(join(seed, `0${i}`), message(subject))
    mkdirSync(join(seed, 'Stare'))
    writeFileSync(join(seed, 'Stare', '01'), message('V starom'))
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
    await record_toasts(page)
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  // Another client's change, made on the server as its own tool makes it.
  const doveadm = (...args) => execFileSync('doveadm', ['-c', dovecot.env.CONF, ...args], { stdio: ['ignore', 'ignore', 'inherit'] })
  const row = (subject) => page.locator('.row').filter({ hasText: subject })
  const folder = (name) => page.locator('.sidebar .side-item.folder .side-label', { hasText: new RegExp(`^${name}$`) })
  const toasts = () => page.evaluate(() => [...new Set(window.__toasts ?? [])])

  it('a message expunged meanwhile leaves the list when it is starred, said once', async () => {
    await row('Zmizne').first().click()
    await page.locator('.reader-subject').filter({ hasText: 'Zmizne' }).waitFor()
    doveadm('expunge', '-u', dovecot.env.USER, 'mailbox', 'INBOX', 'header', 'Subject', 'Zmizne')
    await page.getByRole('button', { name: 'Hviezdička' }).first().click()
    await wait_toast(page, /správa už na serveri nie je\. Zoznam sa načítava znova/i)
    await row('Zmizne').waitFor({ state: 'detached' })
    assert.equal(await row('Ostane').count(), 1)
    assert.deepEqual((await toasts()).filter((t) => /zlyhal/.test(t)), [])
  })

  it('a folder deleted meanwhile leaves the sidebar on a refresh, and the window goes to the inbox', async () => {
    await folder('Stare').click()
    await row('V starom').waitFor()
    doveadm('mailbox', 'delete', '-u', dovecot.env.USER, '-s', 'Stare')
    await page.locator('.refresh-btn').click()
    await wait_toast(page, /priečinok na serveri už nie je\. Zoznam sa načítava znova/i)
    await folder('Stare').waitFor({ state: 'detached' })
    await row('Ostane').waitFor()
    assert.equal(await row('V starom').count(), 0)
    assert.deepEqual((await toasts()).filter((t) => t.startsWith('Synchronizácia')), [])
  })
})
