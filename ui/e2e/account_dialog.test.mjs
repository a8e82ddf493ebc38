// The account dialog in the real program's browser mode, against a real Dovecot: the login
// test answers, and the saved account appears in the sidebar. Runs only with TARVION_BIN (the
// stand-in server has no IMAP behind it).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, start_peer } from './harness.mjs'

const real = !!process.env.TARVION_BIN

describe('account dialog against Dovecot', { skip: !real && 'needs TARVION_BIN (the program in browser mode)' }, () => {
  let dovecot, keyring, s, page

  before(async () => {
    dovecot = await start_peer('dovecot')
    // The program keeps the password in the Secret Service: a private one for the test.
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('tests the login and adds the account', async () => {
    const { USER, PASSWORD, IMAP_HOST, IMAPS_PORT } = dovecot.env
    await page.locator('.reader-col').getByRole('button', { name: 'Pridať účet' }).click()
    const dialog = page.getByRole('dialog', { name: 'Pridať účet' })
    await dialog.getByLabel('E-mail').fill(`${USER}@localhost`)
    await dialog.getByLabel('Heslo (Gmail a iCloud: heslo aplikácie)').fill(PASSWORD)
    await dialog.getByLabel('Názov účtu').fill('Dovecot')
    await dialog.getByRole('button', { name: /Servery \(odhadnuté podľa domény\)/ }).click()
    await dialog.getByLabel('Prihlasovacie meno').fill(USER)
    await dialog.getByLabel('IMAP server').fill(IMAP_HOST)
    await dialog.getByLabel('Port').first().fill(IMAPS_PORT)
    await dialog.getByLabel('Zabezpečenie').first().selectOption('tls')
    await dialog.getByRole('button', { name: 'Otestovať' }).click()
    await dialog.getByText('Prihlásenie na IMAP funguje.').waitFor()
    await dialog.getByRole('button', { name: 'Uložiť účet' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.locator('.sidebar').getByText('Dovecot').first().waitFor()
  })

  it('"Upraviť" in the settings opens the filled dialog on top and saves the change', async () => {
    const { USER } = dovecot.env
    await page.locator('.sidebar').getByRole('button', { name: 'Nastavenia' }).click()
    await page.locator('aside').getByText('Účty', { exact: true }).first().click()
    await page.locator('.acc-row').filter({ hasText: `${USER}@localhost` }).getByRole('button', { name: 'Upraviť' }).click()
    const dialog = page.getByRole('dialog', { name: 'Upraviť účet' })
    await dialog.waitFor()
    assert.equal(await dialog.getByLabel('E-mail').inputValue(), `${USER}@localhost`)
    assert.equal(await dialog.getByLabel('Názov účtu').inputValue(), 'Dovecot')
    // On top: the point in the middle of the dialog belongs to the dialog, not to the settings.
    assert.ok(await dialog.evaluate((el) => {
      const r = el.getBoundingClientRect()
      return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + 20))
    }), 'the account dialog lies above the settings window')
    await dialog.getByLabel('Názov účtu').fill('Práca')
    await dialog.getByRole('button', { name: 'Uložiť zmeny' }).click()
    await dialog.waitFor({ state: 'detached' })
    await page.locator('.acc-row').filter({ hasText: 'Práca' }).waitFor()
    await page.keyboard.press('Escape')
    await page.locator('.sidebar').getByText('Práca').first().waitFor()
  })

  it('"+ Pridať poštový účet" in the settings opens an empty dialog on top', async () => {
    const settingsOpen = await page.locator('.settings-main').count()
    if (!settingsOpen) await page.locator('.sidebar').getByRole('button', { name: 'Nastavenia' }).click()
    await page.locator('aside').getByText('Účty', { exact: true }).first().click()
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
})

describe('account dialog, typed as a person types', () => {
  let s, page
  before(async () => {
    const guess = { imap_host: 'imap.firma.sk', imap_port: 993, imap_security: 'tls', smtp_host: 'smtp.firma.sk', smtp_port: 465, smtp_security: 'tls' }
    s = await open_session({ stubOnly: true, commands: { guess_servers: () => guess } })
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
})
