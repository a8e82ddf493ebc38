// The folder pane through the real program against Dovecot: nested folders stand indented
// under their parents, and a name that two folders share ("2024") shows its whole path. Last,
// with the server gone, the folders stay, one notice says so (and no toast beside it) and its
// retry asks again; a reload while it is still gone shows the folders the program kept, with
// the same notice.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, record_toasts, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const message = (subject) =>
  ['From: Eva <eva@example.org>', 'To: tester@localhost', `Subject: ${subject}`, 'Date: Mon, 14 Dec 2026 09:00:00 +0000', '', 'Text.', ''].join('\n')

describe('folder tree through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01'), message('Doručená'))
    for (const folder of ['Projekty', 'Projekty/2024', 'Projekty/2024/Q1', 'Faktúry', 'Faktúry/2024']) {
      mkdirSync(join(seed, folder), { recursive: true })
      writeFileSync(join(seed, folder, '01'), message(folder))
    }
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

  it('shows nested folders as a tree', async () => {
    const rows = page.locator('.sidebar .side-item.folder')
    await rows.filter({ hasText: 'Q1' }).waitFor()
    const shown = await rows.evaluateAll((els) =>
      els.map((e) => `${e.dataset.depth}:${e.querySelector('.side-label').textContent.trim()}`),
    )
    const plain = shown.filter((r) => !/^0:(Doručené|Koncepty|Odoslané|Archív|Kôš|Spam)$/.test(r))
    assert.deepEqual(plain, ['0:Faktúry', '1:Faktúry/2024', '0:Projekty', '1:Projekty/2024', '2:Q1'])
    // Indented for the eye too, not only counted.
    const left = async (label) =>
      rows.filter({ has: page.locator('.side-label', { hasText: new RegExp(`^${label}$`) }) }).first().evaluate((e) => e.querySelector('.icon, svg').getBoundingClientRect().left)
    assert.ok((await left('Q1')) > (await left('Projekty/2024')))
    assert.ok((await left('Projekty/2024')) > (await left('Projekty')))
  })

  it('keeps the folders when the server is gone, says so once and tries again', async () => {
    const label = (name) => page.locator('.sidebar .side-item.folder .side-label', { hasText: new RegExp(`^${name}$`) })
    await label('Q1').waitFor()
    await record_toasts(page)
    // Said by a status region that stood before the notice: one created with its text is not read out.
    const region = page.getByRole('status').filter({ has: page.locator('.offline-notice') })
    await page.locator('.offline-region[role="status"]').evaluate((el) => (el.dataset.before = '1'))
    dovecot.stop()
    dovecot = null
    // The program may notice the server gone by itself first: its notice stands under the
    // list's header, and the refresh button stays there to be pressed.
    await page.locator('.list-head').getByRole('button', { name: 'Obnoviť' }).click()
    const notice = page.locator('.offline-notice')
    await notice.waitFor()
    assert.equal(await region.getAttribute('data-before'), '1')
    assert.match(await notice.textContent(), /Server nie je dostupný/)
    assert.equal(await label('Q1').count(), 1)
    assert.equal(await label('Faktúry').count(), 1)
    await notice.getByRole('button', { name: 'Skúsiť znova' }).click()
    await page.waitForTimeout(500)
    assert.equal(await page.locator('.offline-notice').count(), 1)
    assert.equal(await label('Q1').count(), 1)
    assert.equal(await page.locator('.toast', { hasText: 'Priečinky' }).count(), 0)
    // The open folder's own sync met the same server: the one notice says it, no toast beside it.
    const shown = await page.evaluate(() => window.__toasts ?? [])
    assert.deepEqual(shown.filter((t) => /synchroniz|Priečinky/i.test(t)), [])
  })

  it('after a reload with the server still gone shows the folders it kept, with the one notice', async () => {
    await page.reload()
    const label = (name) => page.locator('.sidebar .side-item.folder .side-label', { hasText: new RegExp(`^${name}$`) })
    await label('Q1').waitFor()
    assert.equal(await label('Faktúry/2024').count(), 1)
    const notice = page.locator('.offline-notice')
    await notice.waitFor()
    assert.equal(await notice.count(), 1)
    assert.match(await notice.textContent(), /Server nie je dostupný/)
    await notice.getByRole('button', { name: 'Skúsiť znova' }).click()
    await page.waitForTimeout(500)
    assert.equal(await page.locator('.offline-notice').count(), 1)
    assert.equal(await label('Q1').count(), 1)
    assert.equal(await page.locator('.toast', { hasText: 'Priečinky' }).count(), 0)
  })
})
