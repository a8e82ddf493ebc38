// An inbox sync answers before its spam pass: through the real program against Dovecot, a
// message from a blocked sender that arrives later is in the sync's answer when the inbox is
// opened, and the list lets it go by itself once the pass has moved it to the junk folder
// (or never shows it, when the pass's event came first); the cache holds it no more. Needs
// the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, ipc, open_session, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const SPAM = 'Výhra pre teba, klikni hneď'
const message = (from, subject, id) =>
  [`From: ${from}`, 'To: tester@localhost', `Subject: ${subject}`, `Date: ${new Date().toUTCString()}`,
    `Message-ID: <${id}@example.org>`, '', 'Text.', ''].join('\n')

// Subjects of the messages in each maildir folder ("" is INBOX).
const subjects_by_folder = (maildir) => {
  const folders = ['', ...readdirSync(maildir).filter((d) => d.startsWith('.') && d !== '.' && d !== '..')]
  const out = {}
  for (const f of folders) {
    for (const d of ['new', 'cur']) {
      const dir = join(maildir, f, d)
      if (!existsSync(dir)) continue
      for (const name of readdirSync(dir)) {
        const subject = /^Subject: (.*)$/m.exec(readFileSync(join(dir, name), 'utf8'))?.[1] ?? ''
        ;(out[f || 'INBOX'] ??= []).push(subject)
      }
    }
  }
  return out
}

describe('the spam pass after the inbox answer, through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-porada'), message('Eva Nová <eva@example.org>', 'Porada v pondelok', 'porada'))
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
    await page.locator('.row').filter({ hasText: 'Porada v pondelok' }).first().waitFor()
    const profile = (await ipc(page, 'get_profile')).ok
    profile.spam = {
      ...profile.spam,
      pravidla: [{ id: 's1', druh: 'blok', hodnota: 'zly@vyhra.example', ucet: '', vytvorene: new Date().toISOString() }],
    }
    assert.ok('ok' in (await ipc(page, 'set_profile', { profile })))
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('answers the blocked sender’s new message, then the list lets it go without a refresh', async () => {
    // A new page: its background inbox check waits 8 s, and its first sync has answered.
    const answered = (cmd) => (r) => r.url().endsWith('/ipc') && (r.request().postData() ?? '').includes(`"cmd":"${cmd}"`)
    const first = page.waitForResponse(answered('sync_all_inboxes'))
    await page.reload()
    await first
    await page.locator('.row').filter({ hasText: 'Porada v pondelok' }).first().waitFor()
    writeFileSync(join(dovecot.env.MAILDIR, 'new', `${Date.now()}.spam.e2e`), message('Výhra <zly@vyhra.example>', SPAM, 'vyhra'))
    const synced = page.waitForResponse(answered('sync_folder'))
    const inbox = page.locator('.sidebar .side-item.folder').filter({ has: page.locator('.side-label', { hasText: /^Doručené$/ }) })
    await inbox.first().click()
    // The sync answered with the message still in the inbox: the pass came after.
    assert.ok((await (await synced).text()).includes(SPAM))
    await page.locator('.row').filter({ hasText: SPAM }).waitFor({ state: 'detached', timeout: 30_000 })
    await page.locator('.row').filter({ hasText: 'Porada v pondelok' }).first().waitFor()

    const held = subjects_by_folder(dovecot.env.MAILDIR)
    assert.deepEqual(held.INBOX, ['Porada v pondelok'])
    const junk = Object.entries(held).filter(([, list]) => list.includes(SPAM)).map(([f]) => f)
    assert.equal(junk.length, 1, JSON.stringify(held))
    assert.notEqual(junk[0], 'INBOX')
    const accounts = (await ipc(page, 'list_accounts')).ok
    const cached = (await ipc(page, 'cached_headers', { accountId: accounts[0].id, folder: 'INBOX' })).ok
    assert.deepEqual(cached.map((m) => m.subject), ['Porada v pondelok'])
  })
})
