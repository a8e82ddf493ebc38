// Images a received message carries inside itself (multipart/related parts named by "cid:")
// show in the reader, through the real program against Dovecot, with remote content still
// blocked: they are part of the message, not remote. Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, open_session, start_peer } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

// A 4 × 3 PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGM4YqYDRww4OQAUEg3JsG4YVQAAAABJRU5ErkJggg=='
const MESSAGE = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Logo v texte',
  'Date: Mon, 14 Dec 2026 09:00:00 +0000',
  'Message-ID: <logo-1@example.org>',
  'MIME-Version: 1.0',
  'Content-Type: multipart/related; boundary="rel"',
  '',
  '--rel',
  'Content-Type: text/html; charset=utf-8',
  '',
  '<p>Naše logo: <img src="cid:logo.1@example.org" alt="logo"> a <img src="https://obrazky.example.org/x.png" alt="vzdialeny"></p>',
  '--rel',
  'Content-Type: image/png',
  'Content-ID: <logo.1@example.org>',
  'Content-Disposition: inline',
  'Content-Transfer-Encoding: base64',
  '',
  PNG,
  '--rel--',
  '',
].join('\r\n')

describe('inline images through Dovecot', { skip }, () => {
  let dovecot, keyring, s, page
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-logo'), MESSAGE)
    dovecot = await start_peer('dovecot', [seed])
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env } })
    page = s.page
    await add_dovecot_account(page, dovecot)
    await page.locator('.row').filter({ hasText: 'Logo v texte' }).first().click()
    await page.locator('.reader-subject').filter({ hasText: 'Logo v texte' }).waitFor()
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
  })

  it('shows the cid: part as an image, while the remote one stays blocked', async () => {
    const host = page.locator('.mail-html').first()
    await host.waitFor()
    // The message's own document (the mail view's frame, read as a frame of its own: its
    // origin is not the page's), under its blocked-state policy.
    const logo = page.frameLocator('.mail-html >> nth=0').locator('img[alt="logo"]')
    await logo.waitFor()
    const got = await logo.evaluate(async (img) => {
      await img.decode().catch(() => {})
      const far = img.ownerDocument.querySelector('img[alt="vzdialeny"]')
      return { w: img.naturalWidth, h: img.naturalHeight, src: img.getAttribute('src').slice(0, 22), far: far?.hasAttribute('src') ?? null }
    })
    assert.deepEqual(got, { w: 4, h: 3, src: 'data:image/png;base64,', far: false })
  })
})
