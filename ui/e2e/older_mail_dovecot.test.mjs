// "Načítať staršie správy" in a folder through the real program against Dovecot: past the
// cached mail (its oldest page shown by one query) each press asks for the batch of older
// messages below the list's last row only, never the folder's whole window again, until the
// oldest message is in the list and the button is gone.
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
    // The cached rows are a band: the button stands below the gap of the cached rows not held,
    // and taking the list there shows the cache's oldest page by one query. Each press past
    // them asks for the batch below the list's last row, until the cache holds the folder.
    const answer_of = (cmd) => page.waitForResponse((r) => r.url().endsWith('/ipc') && (r.request().postData() ?? '').includes(`"${cmd}"`))
    for (let i = 0; i < 10 && (await more.isVisible()); i++) {
      // A batch answered, the cache is counted again: that count says whether more is left.
      const counted = answer_of('load_older').then(() => answer_of('cached_count'))
      await more.click()
      await counted
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())))
    }
    await more.waitFor({ state: 'hidden' })
    assert.deepEqual(
      calls.filter((c) => c.cmd === 'load_older').map((c) => [c.args.limit, c.args.afterUid]),
      [[200, 251], [200, 51]],
    )
    assert.equal(calls.filter((c) => c.cmd === 'cached_headers' && c.args.oldest).length, 1, 'the cache\'s oldest page, once')
    // The folder's window was never synced again with a grown page.
    assert.deepEqual(calls.filter((c) => c.cmd === 'sync_folder' && c.args.limit > 100), [])
    await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight))
    await subject(1).waitFor()
  })
})
