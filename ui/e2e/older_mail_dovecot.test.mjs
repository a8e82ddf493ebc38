// "Načítať staršie správy" in a folder through the real program against Dovecot: each press
// asks for the page below the list's last row only, past the cached mail a batch of older
// messages at a time, never the folder's whole window again, until the oldest message is in
// the list and the button is gone.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const COUNT = 1250 // the first sync caches the newest 1000
const now = Date.now()
// Message n an hour older than n + 1, most unread.
const message = (n) =>
  [
    'From: =?UTF-8?Q?Jana_Vzorov=C3=A1?= <jana@example.org>',
    'To: tester@localhost',
    `Subject: Sprava ${n}`,
    `Date: ${new Date(now - (COUNT - n) * 3600_000).toUTCString().replace('GMT', '+0000')}`,
    `Message-ID: <m${n}@example.org>`,
    'Content-Type: text/plain; charset=utf-8',
    '',
    'Dobrý deň.',
    '',
  ].join('\n')

describe('older mail through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  const calls = []
  const answered = []
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-older-'))
    for (let n = 1; n <= COUNT; n++) writeFileSync(join(seed, String(n).padStart(5, '0')), message(n))
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({
      env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env },
      onPage: (p) =>
        p.on('request', (r) => {
          if (r.url().endsWith('/ipc') && r.method() === 'POST') {
            const call = JSON.parse(r.postData() ?? '{}')
            calls.push(call)
            r.response().then(() => answered.push(call.cmd), () => {})
          }
        }),
    })
    page = s.page
    await add_dovecot_account(page, dovecot)
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('brings older mail a batch at a time until the oldest is listed', async () => {
    const inbox = page.locator('.side-item.folder').filter({ hasText: 'Doručené' }).first()
    if (!(await inbox.isVisible())) await page.locator('.account-row').first().click()
    await inbox.click()
    const subject = (n) => page.locator('.row .subject').filter({ hasText: new RegExp(`^Sprava ${n}$`) })
    await subject(COUNT).waitFor()
    // The cached rows show first and the folder's sync answers after them: the presses below
    // go on from the list's last row, so they start once the list stands (a busy machine has
    // the sync still on its way when the rows are painted).
    while (!answered.includes('sync_folder')) await new Promise((r) => setTimeout(r, 50))
    const more = page.getByRole('button', { name: 'Načítať staršie správy' })
    // The list's last UID before each press: 100 rows first, then 200 a press; the last press
    // asks past the 1250 the folder holds.
    const ends = [1151, 951, 751, 551, 351, 151]
    for (const end of ends) {
      const answered = page.waitForResponse((r) => r.url().endsWith('/ipc') && (r.request().postData() ?? '').includes('"load_older"'))
      await more.click()
      await answered
      if (end > 151) await more.waitFor()
    }
    await more.waitFor({ state: 'hidden' })
    assert.deepEqual(
      calls.filter((c) => c.cmd === 'load_older').map((c) => [c.args.limit, c.args.afterUid]),
      ends.map((end) => [200, end]),
    )
    // The folder's window was never synced again with a grown page.
    assert.deepEqual(calls.filter((c) => c.cmd === 'sync_folder' && c.args.limit > 100), [])
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight))
    await subject(1).waitFor()
  })
})
