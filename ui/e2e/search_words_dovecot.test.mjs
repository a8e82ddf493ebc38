// Searching as a new user searches, through the real program against Dovecot: the list's box
// says what it searched when nothing matches (and that it does not read the messages' text),
// "Hľadať v archíve" finds a word typed without its accents as the list's search would, and an
// archive search without hits says so, keeps the words and shows no unrelated mail.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const message = (subject, body, day) =>
  ['From: Eva Nová <eva@example.org>', 'To: tester@localhost', `Subject: ${subject}`, `Date: ${day} Dec 2026 09:00:00 +0000`,
    'MIME-Version: 1.0', 'Content-Type: text/plain; charset=utf-8', 'Content-Transfer-Encoding: 8bit', '', body, ''].join('\r\n')

describe('search words through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01'), message('Faktúra za október', 'V prílohe.', 'Mon, 14'))
    writeFileSync(join(seed, '02'), message('Obed', 'Podpíšeme zmluvu v piatok.', 'Tue, 15'))
    writeFileSync(join(seed, '03'), message('Ahoj', 'Nič zvláštne.', 'Wed, 16'))
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
    await page.locator('.row', { hasText: 'Faktúra za október' }).waitFor()
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('the box says what it searched and where, when nothing matches', async () => {
    assert.equal(await page.locator('#search').getAttribute('placeholder'), 'Hľadať (odosielateľ, predmet)')
    await page.locator('#search').fill('zmluvu')
    const empty = page.locator('.list-col .empty')
    await empty.waitFor()
    assert.match(await empty.textContent(), /^Nič sa nenašlo pre „zmluvu“\. Pole hľadá v odosielateľoch a predmetoch stiahnutých správ, nie v ich texte/)
  })

  it('"Hľadať v archíve" finds the word typed without accents, and a word in the text', async () => {
    await page.locator('#search').fill('faktura')
    await page.locator('.row', { hasText: 'Faktúra za október' }).waitFor()
    await page.locator('.archive-btn').click()
    await page.locator('.ai-count', { hasText: '1 z archívu na serveri' }).waitFor()
    await page.locator('.row', { hasText: 'Faktúra za október' }).waitFor()
    await page.locator('.ai-bar').getByRole('button', { name: 'Zrušiť' }).click()
    await page.locator('#search').fill('zmluvu')
    await page.locator('.archive-btn').click()
    await page.locator('.ai-count', { hasText: '1 z archívu na serveri' }).waitFor()
    await page.locator('.row', { hasText: 'Obed' }).waitFor()
    await page.locator('.ai-bar').getByRole('button', { name: 'Zrušiť' }).click()
  })

  it('an archive search without hits says so, keeps the words and lists nothing else', async () => {
    await page.locator('#search').fill('neexistujuce')
    await page.locator('.archive-btn').click()
    await page.locator('.ai-count', { hasText: '0 z archívu na serveri' }).waitFor()
    assert.equal(await page.locator('.row').count(), 0)
    assert.equal((await page.locator('.list-col .empty').textContent()).trim(), 'Nič sa nenašlo ani v archíve na serveri pre „neexistujuce“.')
    assert.equal(await page.locator('#search').inputValue(), 'neexistujuce')
  })
})
