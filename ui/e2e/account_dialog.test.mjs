// The account dialog in the real program's browser mode, against a real Dovecot and SMTP
// server: the login test tries both and names the one that fails, an account whose test failed
// is saved only after a question, and its folder then says why it cannot be read. Runs only
// with TARVION_BIN (the stand-in server has no IMAP behind it).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { ax_nodes, open_session, start_peer } from './harness.mjs'

const real = !!process.env.TARVION_BIN

describe('account dialog against Dovecot', { skip: !real && 'needs TARVION_BIN (the program in browser mode)' }, () => {
  let dovecot, smtp, keyring, s, page

  before(async () => {
    dovecot = await start_peer('dovecot')
    // The sending server takes the mailbox's own login, as a real mailbox does.
    smtp = await start_peer('smtp', [`--user=${dovecot.env.USER}`, `--password=${dovecot.env.PASSWORD}`])
    const trust = join(dovecot.dir, 'trust.pem')
    writeFileSync(trust, readFileSync(dovecot.env.CA_FILE, 'utf8') + readFileSync(smtp.env.CA, 'utf8'))
    // The program keeps the password in the Secret Service: a private one for the test.
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: trust, ...keyring.env } })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    smtp?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  /** Fills the servers of an open dialog: Dovecot, and the SMTP peer on `smtpPort`. */
  async function fill_servers(dialog, smtpPort) {
    const { USER, IMAP_HOST, IMAPS_PORT } = dovecot.env
    await dialog.getByLabel('Prihlasovacie meno').fill(USER)
    await dialog.getByLabel('IMAP server').fill(IMAP_HOST)
    await dialog.getByLabel('Port').first().fill(IMAPS_PORT)
    await dialog.getByLabel('Zabezpečenie').first().selectOption('tls')
    await dialog.getByLabel('SMTP server').fill('127.0.0.1')
    await dialog.getByLabel('Port').nth(1).fill(String(smtpPort))
    await dialog.getByLabel('Zabezpečenie').nth(1).selectOption('tls')
  }

  it('tests the login of both servers and adds the account', async () => {
    const { USER, PASSWORD } = dovecot.env
    await page.locator('.reader-col').getByRole('button', { name: 'Pridať účet' }).click()
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    await dialog.getByLabel('E-mail').fill(`${USER}@localhost`)
    await dialog.getByLabel('Heslo (Gmail a iCloud: heslo aplikácie)').fill(PASSWORD)
    // The name is the sender's name of every message: the field says so.
    const name = dialog.getByLabel('Tvoje meno (uvidia ho príjemcovia)')
    assert.equal(await name.getAttribute('placeholder'), 'Ján Novák')
    await dialog.getByText('Príjemcovia ho uvidia v poli Od: pri každej správe z tohto účtu.', { exact: false }).waitFor()
    await name.fill('Dovecot')
    await dialog.getByRole('button', { name: /Servery \(odhadnuté podľa domény\)/ }).click()
    // Sending broken, receiving fine: the test names the sending server.
    await fill_servers(dialog, 1)
    await dialog.getByRole('button', { name: 'Otestovať' }).click()
    await dialog.getByText('Prijímanie pošty (IMAP) funguje, odosielanie (SMTP) nie: ', { exact: false }).waitFor()
    await fill_servers(dialog, smtp.env.TLS_PORT)
    await dialog.getByRole('button', { name: 'Otestovať' }).click()
    await dialog.getByText('Prihlásenie na IMAP aj SMTP funguje', { exact: false }).waitFor()
    assert.match(readFileSync(join(smtp.dir, 'events'), 'utf8'), /auth (PLAIN|LOGIN) ok/, 'the SMTP server saw the login')
    await dialog.getByRole('button', { name: 'Uložiť účet' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.locator('.sidebar').getByText('Dovecot').first().waitFor()
  })

  it('"Upraviť" in the settings opens the filled dialog on top and saves the change', async () => {
    const { USER } = dovecot.env
    await page.locator('.sidebar').getByRole('button', { name: 'Nastavenia' }).click()
    await page.getByRole('navigation', { name: 'Sekcie nastavení' }).getByText('Účty', { exact: true }).first().click()
    await page.locator('.acc-row').filter({ hasText: `${USER}@localhost` }).getByRole('button', { name: 'Upraviť' }).click()
    const dialog = page.getByRole('dialog', { name: 'Upraviť účet' })
    await dialog.waitFor()
    assert.equal(await dialog.getByLabel('E-mail').inputValue(), `${USER}@localhost`)
    assert.equal(await dialog.getByLabel('Tvoje meno (uvidia ho príjemcovia)').inputValue(), 'Dovecot')
    // On top: the point in the middle of the dialog belongs to the dialog, not to the settings.
    assert.ok(await dialog.evaluate((el) => {
      const r = el.getBoundingClientRect()
      return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + 20))
    }), 'the account dialog lies above the settings window')
    await dialog.getByLabel('Tvoje meno (uvidia ho príjemcovia)').fill('Práca')
    await dialog.getByRole('button', { name: 'Uložiť zmeny' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.locator('.acc-row').filter({ hasText: 'Práca' }).waitFor()
    await page.keyboard.press('Escape')
    await page.locator('.sidebar').getByText('Práca').first().waitFor()
  })

  it('"+ Pridať poštový účet" in the settings opens an empty dialog on top', async () => {
    const settingsOpen = await page.locator('.settings-main').count()
    if (!settingsOpen) await page.locator('.sidebar').getByRole('button', { name: 'Nastavenia' }).click()
    await page.getByRole('navigation', { name: 'Sekcie nastavení' }).getByText('Účty', { exact: true }).first().click()
    await page.getByRole('button', { name: '＋ Pridať poštový účet' }).click()
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    await dialog.waitFor()
    assert.equal(await dialog.getByLabel('E-mail').inputValue(), '')
    assert.ok(await dialog.evaluate((el) => {
      const r = el.getBoundingClientRect()
      return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + 20))
    }), 'the account dialog lies above the settings window')
    await dialog.getByRole('button', { name: 'Zavrieť' }).click()
  })

  it('an account whose test failed is saved only after a question, and its folder says why it stays empty', async () => {
    const { USER } = dovecot.env
    await page.getByRole('button', { name: '＋ Pridať poštový účet' }).click()
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    await dialog.getByLabel('E-mail').fill(`${USER}@localhost`)
    await dialog.getByLabel('Heslo (Gmail a iCloud: heslo aplikácie)').fill('zle-heslo')
    await dialog.getByLabel('Tvoje meno (uvidia ho príjemcovia)').fill('Zlé heslo')
    await dialog.getByRole('button', { name: /Servery \(odhadnuté podľa domény\)/ }).click()
    await fill_servers(dialog, smtp.env.TLS_PORT)
    await dialog.getByRole('button', { name: 'Otestovať' }).click()
    // One wrong password refused by both servers: one sentence, one next step.
    await dialog.getByText('prijímací (IMAP) aj odosielací (SMTP) server odmietli prihlásenie — skontroluj', { exact: false }).waitFor()
    const question = page.getByRole('alertdialog', { name: 'Uložiť účet, ktorý neprešiel testom?' })
    await dialog.getByRole('button', { name: 'Uložiť účet' }).click()
    await question.getByText('Posledný test zlyhal: prijímací (IMAP) aj odosielací (SMTP) server odmietli prihlásenie', { exact: false }).waitFor()
    await question.getByRole('button', { name: 'Opraviť nastavenie' }).click()
    await question.waitFor({ state: 'detached' })
    assert.equal(await dialog.getByLabel('Heslo (Gmail a iCloud: heslo aplikácie)').inputValue(), 'zle-heslo')
    await dialog.getByRole('button', { name: 'Uložiť účet' }).click()
    await question.getByRole('button', { name: 'Uložiť aj tak' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.keyboard.press('Escape')
    const entry = page.locator('.sidebar .account', { hasText: 'Zlé heslo' })
    await entry.locator('.side-item.folder').first().click()
    await page.locator('.list-col .empty', { hasText: 'Priečinok sa nepodarilo načítať zo servera: ' }).waitFor()
    assert.equal(await page.locator('.list-col .empty', { hasText: 'Priečinok je prázdny.' }).count(), 0)
  })
})

describe('account dialog, typed as a person types', () => {
  let s, page
  before(async () => {
    const guess = { imap_host: 'imap.firma.sk', imap_port: 993, imap_security: 'tls', smtp_host: 'smtp.firma.sk', smtp_port: 465, smtp_security: 'tls' }
    s = await open_session({
      stubOnly: true,
      commands: { guess_servers: () => guess, test_account: () => new Promise((done) => setTimeout(() => done(null), 300)) },
    })
    page = s.page
  })
  after(async () => s?.stop())

  it('the user name follows the typed address until the user writes their own', async () => {
    await page.locator('.reader-col').getByRole('button', { name: 'Pridať účet' }).click()
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    await dialog.getByLabel('E-mail').pressSequentially('jan@firma.sk')
    await dialog.getByRole('button', { name: /Servery \(odhadnuté podľa domény\)/ }).click()
    const user = dialog.getByLabel('Prihlasovacie meno')
    assert.equal(await user.inputValue(), 'jan@firma.sk')
    await user.fill('jnovak')
    await dialog.getByLabel('E-mail').pressSequentially('x')
    assert.equal(await user.inputValue(), 'jnovak')
  })

  it('says its states and names to a screen reader, and never drops the focus on the page', async () => {
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    const toggle = await ax_nodes(page, '.servers-toggle')
    assert.deepEqual([toggle[0].name, toggle[0].expanded], ['Skryť servery', true])
    const swatches = (await ax_nodes(page, '.swatch')).map((n) => `${n.role} ${n.name} ${n.checked}`)
    assert.deepEqual(swatches, [
      'radio červená true', 'radio tmavomodrá false', 'radio tyrkysová false', 'radio okrová false', 'radio fialová false', 'radio ružová false',
    ])
    await dialog.getByLabel(/^Heslo/).fill('tajne')
    const test = dialog.getByRole('button', { name: 'Otestovať' })
    await test.focus()
    // The result is written into a region that stood before it: one created with its text is not read out.
    assert.deepEqual(await dialog.locator('[role="status"], [role="alert"]').evaluateAll((els) => els.map((e) => `${e.getAttribute('role')} ${e.textContent}`)), ['alert ', 'status '])
    await page.keyboard.press('Enter')
    assert.equal((await ax_nodes(page))[0]?.name, 'Otestovať', 'the busy button keeps the focus')
    await dialog.getByRole('status').getByText('Prihlásenie na IMAP aj SMTP funguje', { exact: false }).waitFor()
    assert.equal((await ax_nodes(page))[0]?.name, 'Otestovať')
    await dialog.getByRole('button', { name: 'Zavrieť' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Pridať účet', null, { timeout: 5000 })
  })
})
