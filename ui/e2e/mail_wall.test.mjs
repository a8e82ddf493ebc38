// The wall on its own and with the filters: a message reaches the reader uncleaned (the
// stand-in answers in place of the back end's cleaner) and, in the "bez filtrov" runs, the
// front end's filter is switched off through the test door (mail_view.ts), so only the mail
// view's own policy stands between the message and the network. In Chromium (browser mode) and
// in the native window's WebKitGTK: nothing is fetched before "Zobraziť obrázky", no plain-http
// source after it, the controls once "Načítať aj tak" is given, and never a sheet, an import, a
// font, a prefetch, media, a frame, a refresh or a script; no request names its page.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, add_unreachable_account, ipc, open_session, start_peer, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'
import { WALL_CONTROLS, WALL_NEVER, image_host, wall_message } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const wall_hits = (hits) => hits.filter((p) => p.startsWith('/wall/'))
// Chromium lets a prefetch through when any of the policy's sources would (here img-src once
// remote images are allowed); before that nothing passes, and with the filter a link never
// reaches the view at all.
const never = (unfiltered) => (unfiltered ? WALL_NEVER.filter((p) => p !== '/wall/prefetch') : WALL_NEVER)

/** The wall's message as Dovecot delivers it, for the real program's back end to clean. */
const wall_eml = (H) =>
  ['From: Odosielateľ <x@sledovanie.example>', 'To: tester@localhost', 'Subject: Múr', 'Date: Mon, 14 Dec 2026 09:00:00 +0000',
    'Message-ID: <w11@sledovanie.example>', 'MIME-Version: 1.0', 'Content-Type: text/html; charset=utf-8', '', wall_message(H).detail.html, ''].join('\r\n')

// The stand-in in place of the back end (its cleaner bypassed), with and without the front
// end's filter; then the real program against Dovecot, every layer in place.
const RUNS = [
  { name: '', unfiltered: false, real: false },
  { name: ', bez filtrov', unfiltered: true, real: false },
  { name: ', skutočný program a Dovecot', unfiltered: false, real: true },
]

for (const { name, unfiltered, real } of RUNS) {
  const skip = real && !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false
  describe(`the mail view's wall in Chromium${name}`, { skip }, () => {
    let s, page, images, H
    const peers = []
    const requested = []
    before(async () => {
      images = await image_host()
      H = `127.0.0.1:${images.port}`
      const { row, detail } = wall_message(H)
      const onPage = async (p) => {
        if (unfiltered) await p.addInitScript(() => { window.__TARVION_TEST_UNFILTERED__ = true })
        // A request the engine refused (its policy) never left; any other did, answered or not.
        p.context().on('requestfinished', (r) => requested.push(r.url()))
        p.context().on('requestfailed', (r) => {
          if (!/^csp$|BLOCKED_BY_CSP|BLOCKED_BY_CLIENT|ERR_ABORTED/.test(r.failure()?.errorText ?? '')) requested.push(r.url())
        })
      }
      if (real) {
        const seed = mkdtempSync(join(tmpdir(), 'tarvion-e2e-seed-'))
        writeFileSync(join(seed, '01-mur'), wall_eml(H))
        const dovecot = await start_peer('dovecot', [seed])
        peers.push(dovecot)
        const keyring = await start_peer('gnome-keyring')
        peers.push(keyring)
        s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env }, onPage })
        await add_dovecot_account(s.page, dovecot)
      } else {
        s = await open_session({ stubOnly: true, accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|11': detail }, onPage })
      }
      page = s.page
    })
    after(async () => {
      await s?.stop()
      for (const p of peers) p.stop()
      await images?.stop()
    })
    const outside = () =>
      requested.filter((u) => {
        const host = URL.canParse(u) ? new URL(u).host : ''
        return host === H || host === 'sledovanie.example'
      })

    // With the filter off, the message's own refresh fires a second after its view is filled,
    // and the main page's frame-src turns it into an error page (nothing is fetched). On a busy
    // machine that can come before the view is seen, so there a view loaded and then left
    // counts as shown.
    const view_shown = async (state) => {
      if (!unfiltered) {
        await page.waitForFunction((st) => document.querySelector('.reader-mail')?.contentDocument?.URL.endsWith(`/mail-view/${st}`), state)
        await page.frameLocator('.reader-mail').locator('.wf').waitFor()
        return
      }
      for (let i = 0; i < 300 && !requested.some((u) => u.endsWith(`/mail-view/${state}`)); i++) await page.waitForTimeout(100)
      await page.waitForFunction((st) => {
        const f = document.querySelector('.reader-mail')
        if (!f) return false
        const d = f.contentDocument
        return !d || (d.URL.endsWith(`/mail-view/${st}`) && d.querySelector('.wf'))
      }, state)
    }

    it('fetches nothing while blocked', async () => {
      await page.locator('.row').filter({ hasText: 'Múr' }).first().click({ timeout: 30000 })
      await page.getByText('Obrázky zo siete sú zablokované', { exact: false }).waitFor()
      await view_shown('none')
      await page.waitForTimeout(1500)
      assert.deepEqual(outside(), [])
      assert.deepEqual(images.hits, [])
    })

    it('fetches no plain-http source once images are allowed', async () => {
      await page.getByRole('button', { name: 'Zobraziť obrázky' }).click()
      await page.getByRole('button', { name: 'Načítať aj tak' }).waitFor()
      await view_shown('https')
      await page.waitForTimeout(1500)
      assert.deepEqual(images.hits, [])
      assert.deepEqual(outside().filter((u) => u.startsWith('http:')), [])
    })

    it('loads the controls after the second step, and never anything else', async () => {
      await page.getByRole('button', { name: 'Načítať aj tak' }).click()
      await until(() => WALL_CONTROLS.every((p) => images.hits.includes(p)))
      await page.waitForTimeout(1500)
      assert.deepEqual(WALL_CONTROLS.filter((p) => !images.hits.includes(p)), [], 'the controls load')
      assert.deepEqual(wall_hits(images.hits).filter((p) => never(unfiltered).includes(p)), [])
      // Chromium names the page's origin on requests a style makes whatever the document's
      // policy says; never more than that (no path, nothing of the message).
      assert.deepEqual(images.referers.filter((r) => !/^\S+ http:\/\/127\.0\.0\.1:\d+\/$/.test(r)), [])
    })
  })
}

// In the page: open the message, report, allow, report, allow plain http, report.
async function drive(t, { unfiltered }) {
  if (unfiltered) window.__TARVION_TEST_UNFILTERED__ = true
  // Every document the reader's frame loads, in order ('' where this page cannot read it).
  const loads = []
  document.addEventListener('load', (e) => {
    if (!e.target?.matches?.('.reader-mail')) return
    let url = ''
    try { url = e.target.contentDocument?.URL ?? '' } catch {}
    loads.push(url)
  }, true)
  const view = (state) => () => {
    const d = document.querySelector('.reader-mail')?.contentDocument
    if (d && d.URL.endsWith(`/mail-view/${state}`) && d.querySelector('.wf')) return true
    // With the filter off the message's own refresh can move the frame on before this sees
    // the view (the main page's frame-src keeps it from fetching anything).
    const at = loads.findLastIndex((u) => u.endsWith(`/mail-view/${state}`))
    return unfiltered && at >= 0 && at < loads.length - 1
  }
  ;(await t.until(() => document.querySelector('.row'))).click()
  await t.until(() => document.body.textContent.includes('Obrázky zo siete sú zablokované'))
  await t.until(view('none'))
  await t.sleep(1500)
  await t.beacon('blocked', 1)
  ;(await t.until(() => t.button('Zobraziť obrázky'))).click()
  const anyway = await t.until(() => t.button('Načítať aj tak'))
  await t.until(view('https'))
  await t.sleep(1500)
  await t.beacon('https', 1)
  anyway.click()
  await t.until(view('http'))
  await t.sleep(3000)
  await t.beacon('http', 1)
}

const missing = native_window_missing()

for (const unfiltered of [false, true]) {
  describe(`the mail view's wall in the native window${unfiltered ? ', bez filtrov' : ''}`, { skip: missing || false }, () => {
    let images, run
    before(async () => {
      images = await image_host()
      const H = `127.0.0.1:${images.port}`
      const { row, detail } = wall_message(H)
      const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|11': detail } }
      const flag = unfiltered ? '() => true' : '() => false'
      run = await run_in_native_window(native_page_script(data, `http://${H}`, `(t) => (${drive})(t, { unfiltered: (${flag})() })`))
    })
    after(async () => {
      await images?.stop()
    })
    const until = (name) => images.hits.indexOf(`/report/${name}`)

    it('the page ran to its end', () => {
      assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    })
    it('fetches nothing while blocked, and no plain-http source once images are allowed', () => {
      assert.ok(until('https') > until('blocked') && until('blocked') >= 0)
      assert.deepEqual(wall_hits(images.hits.slice(0, until('https'))), [])
    })
    it('loads the controls after the second step, and never anything else', () => {
      const later = wall_hits(images.hits.slice(until('https')))
      assert.deepEqual(WALL_CONTROLS.filter((p) => !later.includes(p)), [], 'the controls load')
      assert.deepEqual(later.filter((p) => never(unfiltered).includes(p)), [])
      assert.deepEqual(images.referers, [])
    })
  })
}

// "Upraviť" of a scheduled reply through the real program: the quoted received HTML goes into
// the editor, in the main window, whose own policy lets no network image in; nothing of the
// quote is fetched, though its image is there in the editor (and goes out with the message).
const no_program = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

/** A scheduled reply quoting received HTML with a tracking image, a background and a font on the host H. */
function quoted_reply(H) {
  const quote =
    `<blockquote><p>Pôvodná správa</p><img src="http://${H}/quote/img" width="20" height="20" alt="sledovač">` +
    `<div style="width:20px;height:20px;background:url(http://${H}/quote/bg)">.</div>` +
    `<style>@font-face{font-family:Q;src:url(http://${H}/quote/font)} blockquote{font-family:Q}</style></blockquote>`
  return { to: ['jan@example.org'], cc: [], bcc: [], read_receipt: false, subject: 'Re: Ponuka', html: `<p>Súhlasím.</p>${quote}`, text: 'Súhlasím.', in_reply_to: '', inline_images: [], attachments: [] }
}

describe('the editor with a quoted message', { skip: no_program }, () => {
  let keyring, s, page, images, H
  before(async () => {
    images = await image_host()
    H = `127.0.0.1:${images.port}`
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: keyring.env })
    page = s.page
    await add_unreachable_account(page, 'Plánovač', 'planovac')
  })
  after(async () => {
    await s?.stop()
    keyring?.stop()
    await images?.stop()
  })

  it('"Upraviť" of a scheduled reply fetches nothing the quote holds', async () => {
    const id = (await ipc(page, 'list_accounts')).ok[0].id
    const tomorrow = new Date(Date.now() + 24 * 3600 * 1000).toISOString().replace(/\.\d+Z$/, '+00:00')
    const queued = await ipc(page, 'send_later', { accountId: id, sentFolder: null, sendAt: tomorrow, message: quoted_reply(H) })
    assert.ok('ok' in queued, JSON.stringify(queued))
    await page.reload()
    await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).click()
    const row = page.locator('.rows.outbox .row').filter({ hasText: 'Re: Ponuka' })
    await row.waitFor()
    await row.getByRole('button', { name: 'Upraviť' }).click()
    const body = page.locator('.rte-body')
    await body.locator('img[alt="sledovač"]').waitFor({ state: 'attached' })
    await page.waitForTimeout(1500)
    assert.deepEqual(images.hits, [])
  })
})

// The same in the native window: the stand-in gives the scheduled reply back on "Upraviť".
async function edit_quoted(t) {
  ;(await t.until(() => [...document.querySelectorAll('.sidebar .side-item')].find((e) => e.textContent.includes('Naplánované')))).click()
  const row = await t.until(() => [...document.querySelectorAll('.rows.outbox .row')].find((e) => e.textContent.includes('Re: Ponuka')))
  ;[...row.querySelectorAll('button')].find((b) => b.textContent.includes('Upraviť')).click()
  await t.until(() => document.querySelector('.rte-body img[alt="sledovač"]'))
  await t.sleep(1500)
  await t.beacon('edited', 1)
}

describe('the editor with a quoted message in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const outbox = [{ id: 5, account_id: 'a1', to: ['jan@example.org'], subject: 'Re: Ponuka', send_at: new Date(Date.now() + 86400000).toISOString(), status: 'caka', error: '', pokusy: 0 }]
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {}, outbox, outgoing: { 5: quoted_reply(H) } }
    run = await run_in_native_window(native_page_script(data, `http://${H}`, edit_quoted))
  })
  after(async () => {
    await images?.stop()
  })

  it('"Upraviť" fetches nothing the quote holds', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.deepEqual(images.hits, ['/report/edited'])
  })
})
