// The reader's attachment actions through the real program against Dovecot: "download all"
// saves every attachment into a sub-folder of the Downloads folder (named by a private XDG
// configuration) with the bytes of the message, forwarding puts the attachments into the
// composer, and a program in disguise asks before it opens. Needs the program in browser
// mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, record_toasts, start_peer, wait_toast } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const PDF = Buffer.from('%PDF-1.4\n' + 'faktúra '.repeat(40) + '\n', 'utf8')
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 3])

const wrap = (b) => b.toString('base64').replace(/.{1,76}/g, '$&\n')
const MESSAGE = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Podklady',
  'Date: Mon, 14 Dec 2026 09:00:00 +0000',
  'Message-ID: <podklady-1@example.org>',
  'MIME-Version: 1.0',
  'Content-Type: multipart/mixed; boundary="b1"',
  '',
  '--b1',
  'Content-Type: text/plain; charset=utf-8',
  '',
  'Posielam podklady.',
  '--b1',
  'Content-Type: application/pdf; name="faktura.pdf"',
  'Content-Disposition: attachment; filename="faktura.pdf"',
  'Content-Transfer-Encoding: base64',
  '',
  wrap(PDF) + '--b1',
  'Content-Type: image/png; name="obr.png"',
  'Content-Disposition: attachment; filename="obr.png"',
  'Content-Transfer-Encoding: base64',
  '',
  wrap(PNG) + '--b1--',
  '',
].join('\n')

// Programs in disguise: a desktop launcher with no extension, and one whose name ends in an
// invisible character after ".desktop".
const LAUNCHER = Buffer.from('[Desktop Entry]\nType=Application\nName=Faktura\nExec=sh -c "echo ahoj"\n', 'utf8')
const DISGUISED = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Faktúra v prílohe',
  'Date: Tue, 15 Dec 2026 09:00:00 +0000',
  'Message-ID: <spustace-1@example.org>',
  'MIME-Version: 1.0',
  'Content-Type: multipart/mixed; boundary="b2"',
  '',
  '--b2',
  'Content-Type: text/plain; charset=utf-8',
  '',
  'Faktúra je v prílohe.',
  '--b2',
  'Content-Type: application/octet-stream',
  'Content-Disposition: attachment; filename="faktura"',
  'Content-Transfer-Encoding: base64',
  '',
  wrap(LAUNCHER) + '--b2',
  'Content-Type: application/octet-stream',
  "Content-Disposition: attachment; filename*=UTF-8''spustac.desktop%E2%80%8B",
  'Content-Transfer-Encoding: base64',
  '',
  wrap(LAUNCHER) + '--b2--',
  '',
].join('\n')

describe('attachments through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page, home
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-podklady'), MESSAGE)
    writeFileSync(join(seed, '02-spustace'), DISGUISED)
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    home = mkdtempSync(join(tmpdir(), 'tarvion-e2e-home-'))
    mkdirSync(join(home, 'config'))
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${join(home, 'Stiahnute')}"\n`)
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, XDG_CONFIG_HOME: join(home, 'config'), ...keyring.env } })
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

  it('downloads every attachment into a folder named by the subject', async () => {
    await record_toasts(page)
    await page.getByRole('button', { name: 'Stiahnuť všetko (2)' }).click()
    await wait_toast(page, 'Uložené: 2 súbory')
    const folder = join(home, 'Stiahnute', 'Podklady')
    assert.ok(existsSync(join(folder, 'faktura.pdf')), 'faktura.pdf saved')
    assert.deepEqual(readFileSync(join(folder, 'faktura.pdf')), PDF)
    assert.deepEqual(readFileSync(join(folder, 'obr.png')), PNG)
  })

  it('sends one attachment on in a new message', async () => {
    await page.getByRole('button', { name: 'Ďalšie akcie s prílohou' }).last().click()
    await page.getByRole('button', { name: 'Poslať ako prílohu v novej správe' }).click()
    const dialog = page.getByRole('dialog', { name: 'Preposlanie' })
    await dialog.waitFor()
    await dialog.locator('.attachment').filter({ hasText: 'obr.png' }).waitFor()
    assert.equal(await dialog.locator('.attachment').count(), 1)
  })

  it('a program asks before it opens, by its bytes or by its name without invisible characters', async () => {
    const composer = page.getByRole('dialog', { name: 'Preposlanie' })
    if (await composer.count()) {
      // Discarding a forward with attachments asks once more.
      await page.keyboard.press('Escape')
      await page.getByRole('button', { name: 'Naozaj zahodiť?' }).click()
      await composer.waitFor({ state: 'detached' })
    }
    await page.locator('.row').filter({ hasText: 'Faktúra v prílohe' }).first().click()
    await page.locator('.reader-subject').filter({ hasText: 'Faktúra v prílohe' }).waitFor()
    const ask = page.getByRole('alertdialog')
    for (const [name, says] of [['faktura', 'podľa obsahu program (application/x-desktop)'], ['spustac.desktop', 'je program alebo skript']]) {
      await page.locator(`button.attachment[title="Otvoriť ${name}"]`).click()
      await ask.getByText('Príloha môže byť nebezpečná').waitFor()
      await ask.getByText(says, { exact: false }).waitFor()
      await ask.getByRole('button', { name: 'Len ukázať v priečinku' }).click()
      await ask.waitFor({ state: 'detached' })
    }
  })
})
