// A reply written in the composer, through the real program against Dovecot and the SMTP test
// server: it arrives with In-Reply-To set and References continuing the thread's chain, its
// plain-text part quotes the original under a "… napísal(a):" line, and its copy lands in Sent.
// A message whose answer the server never gave (it drops the connection after taking it) is
// shown in "Naplánované" as "Možno odoslaná" and kept as sent. Needs the program in
// browser mode (TARVION_BIN) with its sending commands, and the SMTP peer script.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { UI_ROOT, ipc, open_mail_session, read_if_there, record_toasts, wait_toast } from './harness.mjs'
import { watch_requests } from './page_quiet.mjs'

const smtpScript = join(UI_ROOT, '..', 'scripts', 'peers', 'smtp')
const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : !existsSync(smtpScript) ? 'needs scripts/peers/smtp' : false

const ORIGINAL = [
  'From: Eva Nová <eva@example.org>',
  'To: tester@localhost',
  'Subject: Stretnutie v piatok',
  'Date: Mon, 14 Dec 2026 09:00:00 +0000',
  'Message-ID: <stretnutie-1@example.org>',
  'In-Reply-To: <planovanie-0@example.org>',
  'References: <zaciatok@example.org>\n <planovanie-0@example.org>',
  'MIME-Version: 1.0',
  'Content-Type: text/plain; charset=utf-8',
  '',
  'Ahoj, hodí sa ti piatok o desiatej?',
  '',
].join('\n')

/** The text/plain part of a received message, decoded (quoted-printable or Base64). */
function plain_part(eml) {
  const at = eml.search(/^Content-Type: text\/plain/im)
  assert.ok(at >= 0, 'the message has a text/plain part')
  const part = eml.slice(at)
  const split = part.search(/\r?\n\r?\n/)
  const head = part.slice(0, split)
  const body = part.slice(split).replace(/^\r?\n\r?\n/, '').split(/\r?\n--/)[0]
  const cte = /^Content-Transfer-Encoding:\s*(\S+)/im.exec(head)?.[1].toLowerCase() ?? '7bit'
  if (cte === 'base64') return Buffer.from(body.replace(/\s+/g, ''), 'base64').toString('utf8')
  if (cte === 'quoted-printable') {
    const bytes = body.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/gi, (_, h) => String.fromCharCode(parseInt(h, 16)))
    return Buffer.from(bytes, 'latin1').toString('utf8')
  }
  return body
}

const files_under = (dir) => (existsSync(dir) ? readdirSync(dir).map((f) => join(dir, f)) : [])

describe('reply through Dovecot and SMTP', { skip }, () => {
  let mail, dovecot, smtp, page, net
  before(async () => {
    const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
    writeFileSync(join(seed, '01-stretnutie'), ORIGINAL)
    mail = await open_mail_session(seed)
    ;({ dovecot, smtp, page } = mail)
    net = watch_requests(page)
  })
  after(async () => {
    await mail?.stop()
  })

  it('arrives with In-Reply-To and is kept in Sent', async () => {
    await record_toasts(page)
    await page.locator('.row').filter({ hasText: 'Stretnutie v piatok' }).first().click()
    await page.locator('.reader-subject').filter({ hasText: 'Stretnutie v piatok' }).waitFor()
    await page.locator('.reader-subject').click()
    await page.keyboard.press('r')
    const dialog = page.getByRole('dialog', { name: 'Odpoveď' })
    await dialog.waitFor()
    await dialog.locator('.rte-body').click()
    await page.keyboard.type('Piatok o desiatej mi vyhovuje.')
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    // The reader and the list stay as they were: only the flight or the toast says it went.
    await wait_toast(page, 'Odoslané')
    await net.quiet()
    assert.equal((await page.locator('.reader-subject').textContent()).trim(), 'Stretnutie v piatok')
    assert.equal(await page.locator('.row.active').count(), 1)

    let eml = null
    for (let i = 0; i < 100 && !eml; i++) {
      eml = files_under(smtp.env.MAIL_DIR).find((f) => f.endsWith('.eml')) ?? null
      if (!eml) await page.waitForTimeout(100)
    }
    assert.ok(eml, 'the SMTP server received the reply')
    const text = readFileSync(eml, 'utf8')
    assert.match(text, /^In-Reply-To: <stretnutie-1@example\.org>\r?$/m)
    // The whole chain, unfolded: the thread keys on its first identifier.
    const references = /^References:((?:.*)(?:\r?\n[ \t].*)*)/m.exec(text)?.[1].replace(/\s+/g, ' ').trim()
    assert.equal(references, '<zaciatok@example.org> <planovanie-0@example.org> <stretnutie-1@example.org>')
    assert.match(text, /^Subject: .*Re: /m)
    // The plain-text part: the answer, the line saying who wrote the original, and the original
    // quoted line by line.
    const plain = plain_part(text).replace(/\r\n/g, '\n')
    assert.match(plain, /Piatok o desiatej mi vyhovuje\./)
    assert.match(plain, /^Dňa .+ Eva Nová <eva@example\.org> napísal\(a\):$/m)
    assert.match(plain, /^> Ahoj, hodí sa ti piatok o desiatej\?$/m)
    assert.ok(plain.indexOf('napísal(a):') < plain.indexOf('> Ahoj'), 'the attribution stands above the quote')

    const sentDir = join(dovecot.env.MAILDIR, '.Sent')
    let copy = null
    for (let i = 0; i < 100 && !copy; i++) {
      copy = [...files_under(join(sentDir, 'new')), ...files_under(join(sentDir, 'cur'))].find((f) => read_if_there(f)?.includes('stretnutie-1@example.org')) ?? null
      if (!copy) await page.waitForTimeout(100)
    }
    assert.ok(copy, 'a copy of the reply is in Sent')
  })

  it('a refused recipient reads as the program sentence (nobody got it) with the server words, and nothing is lost', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    await dialog.locator('.address-input input').first().fill('nikto@example.org,')
    await dialog.locator('#compose-subject').fill('Neexistujúci adresát')
    await dialog.locator('.rte-body').click()
    await page.keyboard.type('Toto sa nedoručí.')
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    const alert = dialog.getByRole('alert')
    await alert.waitFor()
    assert.equal(
      (await alert.textContent()).trim(),
      'SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.org“ — oprav alebo vynechaj odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)',
    )
    assert.equal(await dialog.locator('#compose-subject').inputValue(), 'Neexistujúci adresát')
  })
})

describe('a send whose answer was lost', { skip }, () => {
  let mail, dovecot, smtp, page
  before(async () => {
    mail = await open_mail_session(mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-')))
    ;({ dovecot, smtp, page } = mail)
  })
  after(async () => {
    await mail?.stop()
  })

  it('closes the composer, waits as "Možno odoslaná" and is kept as sent with one copy closes the composer, waits as "Možno odoslaná" and is kept as sent with one copy', async () => {
    await record_toasts(page)
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    await dialog.locator('.address-input input').first().fill('prerus@example.org,')
    await dialog.locator('#compose-subject').fill('Stratená odpoveď')
    await dialog.locator('.rte-body').click()
    await page.keyboard.type('Server ju prijal, odpoveď sa stratila.')
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    await wait_toast(page, 'Správa možno odoslaná: SMTP: odosielací server prevzal celú správu, ale nepotvrdil ju: správa možno odišla')

    await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).click()
    const row = page.locator('.rows.outbox .row').filter({ hasText: 'Stratená odpoveď' })
    await row.waitFor()
    assert.equal(await row.getAttribute('data-status'), 'možno odoslaná')
    assert.match(await row.textContent(), /Možno odoslaná.*Sama sa znova neodošle: over u adresáta, či prišla, a rozhodni\./s)
    assert.deepEqual((await row.locator('.outbox-actions button').allTextContents()).map((t) => t.trim()), ['Odoslať aj tak', 'Ponechať ako odoslanú', 'Zahodiť'])
    await row.getByRole('button', { name: 'Ponechať ako odoslanú' }).click()
    await wait_toast(page, 'Ponechané ako odoslané')
    await page.getByText('Nič naplánované').waitFor()

    const delivered = files_under(smtp.env.MAIL_DIR).filter((f) => f.endsWith('.eml') && readFileSync(f, 'utf8').includes('prerus@example.org'))
    assert.equal(delivered.length, 1, 'the server holds it once')
    const sentDir = join(dovecot.env.MAILDIR, '.Sent')
    const copies = [...files_under(join(sentDir, 'new')), ...files_under(join(sentDir, 'cur'))].filter((f) => read_if_there(f)?.includes('prerus@example.org'))
    assert.equal(copies.length, 1, 'one copy in Sent')
  })
})
