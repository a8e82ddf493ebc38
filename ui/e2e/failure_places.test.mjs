// The failures that have a place of their own in the window, as a user meets them through the
// real program: attachments saved onto a disk with no room left bring the one notice of a full
// disk and no toast; settings that the store keeps damaged open the page that says what is
// damaged and what to do. (A server that does not answer is folder_tree_dovecot's, a refused
// login account_dialog's.) Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { add_dovecot_account, open_session, record_toasts, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false
const FULL_DISK = fileURLToPath(new URL('./fixtures/full_disk.sh', import.meta.url))

const MESSAGE = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Podklady',
  'Date: Mon, 14 Dec 2026 09:00:00 +0000',
  'MIME-Version: 1.0',
  'Content-Type: multipart/mixed; boundary="b1"',
  '',
  '--b1',
  'Content-Type: text/plain; charset=utf-8',
  '',
  'Posielam podklady.',
  ...['a.bin', 'b.bin'].flatMap((name) => [
    '--b1',
    `Content-Type: application/octet-stream; name="${name}"`,
    `Content-Disposition: attachment; filename="${name}"`,
    'Content-Transfer-Encoding: base64',
    '',
    Buffer.alloc(300 * 1024, 7).toString('base64').replace(/.{1,76}/g, '$&\n'),
  ]),
  '--b1--',
  '',
].join('\n')

describe('a disk with no room left', { skip }, () => {
  let dovecot, keyring, s, page, home
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-podklady'), MESSAGE)
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    home = mkdtempSync(join(tmpdir(), 'tarvion-e2e-home-'))
    mkdirSync(join(home, 'config'))
    mkdirSync(join(home, 'Stiahnute'))
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${join(home, 'Stiahnute')}"\n`)
    s = await open_session({
      bin: FULL_DISK,
      env: {
        TARVION_REAL_BIN: process.env.TARVION_BIN,
        TARVION_FULL_DIR: join(home, 'Stiahnute'),
        SSL_CERT_FILE: dovecot.env.CA_FILE,
        XDG_CONFIG_HOME: join(home, 'config'),
        ...keyring.env,
      },
    })
    page = s.page
    await add_dovecot_account(page, dovecot)
    await page.locator('.row').filter({ hasText: 'Podklady' }).first().click()
    await page.locator('.reader-subject').filter({ hasText: 'Podklady' }).waitFor()
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
    if (home) rmSync(home, { recursive: true, force: true })
  })

  it('shows the disk notice, not a toast', async () => {
    await record_toasts(page)
    await page.getByRole('button', { name: 'Stiahnuť všetko (2)' }).click()
    const notice = page.locator('.start-warning[role="status"][data-kind="disk_plny"]')
    await notice.waitFor()
    assert.match(await notice.innerText(), /Disk je plný\. Uvoľni miesto na disku/)
    await page.getByRole('button', { name: 'Stiahnuť všetko (2)', disabled: false }).waitFor()
    const toasts = await page.evaluate(() => window.__toasts ?? [])
    assert.ok(!toasts.some((t) => t.includes('disk je plný')), JSON.stringify(toasts))
    // Closed, it comes back with the next save that finds no room.
    await notice.getByRole('button', { name: 'Zavrieť' }).click()
    await notice.waitFor({ state: 'detached' })
    await page.getByRole('button', { name: 'Stiahnuť všetko (2)' }).click()
    await notice.waitFor()
  })
})

describe('settings the store keeps damaged', { skip }, () => {
  let s
  before(async () => {
    s = await open_session({
      onPage: record_toasts,
      prepareData: (data) => {
        mkdirSync(join(data, 'sk.tarvion.mail'), { recursive: true })
        const file = join(data, 'sk.tarvion.mail', 'tarvion.sqlite')
        execFileSync('sqlite3', [
          file,
          "CREATE TABLE profile (id INTEGER PRIMARY KEY CHECK (id = 1), json TEXT NOT NULL); INSERT INTO profile VALUES (1, '{\"vzhlad\": ');",
        ])
      },
    })
  })
  after(async () => s?.stop())

  it('opens the page that says what is damaged and what to do', async () => {
    const page = s.page.locator('[role="alertdialog"][data-kind="nastavenia_poskodene"]')
    await page.waitFor()
    assert.equal(await page.getByRole('heading').innerText(), 'Uložené nastavenia sú poškodené')
    assert.match(await page.innerText(), /Čo urobiť: Skontroluj nastavenia a ulož ich znova/)
    const toasts = await s.page.evaluate(() => window.__toasts ?? [])
    assert.ok(!toasts.some((t) => t.includes('poškodené')), JSON.stringify(toasts))
    await page.getByRole('button', { name: 'Zavrieť' }).click()
    await page.waitFor({ state: 'detached' })
  })
})
