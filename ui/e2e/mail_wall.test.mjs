// The wall on its own and with the filters: a message reaches the reader uncleaned (the
// stand-in answers in place of the back end's cleaner) and, in the "bez filtrov" runs, the
// front end's filter is switched off through the test door (mail_view.ts), so only the mail
// view's own policy stands between the message and the network. In Chromium (browser mode;
// the native window's WebKitGTK is in mail_wall_native.test.mjs): nothing is fetched before
// "Zobraziť obrázky", no plain-http source after it, the controls once "Načítať aj tak" is
// given, and never a sheet, an import, a font, a prefetch, media, a frame, a refresh or a
// script; no request names its page.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { add_dovecot_account, add_unreachable_account, ipc, open_session, start_peer, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { WALL_CONTROLS, image_host, wall_message } from './remote_vectors.mjs'
import { never, quoted_reply, wall_hits } from './mail_wall_cases.mjs'
import { watch_requests } from './page_quiet.mjs'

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
    let s, page, images, H, net
    const peers = []
    const requested = []
    before(async () => {
      images = await image_host()
      H = `127.0.0.1:${images.port}`
      const { row, detail } = wall_message(H)
      const onPage = async (p) => {
        if (unfiltered) await p.addInitScript(() => { window.__TARVION_TEST_UNFILTERED__ = true })
        net = watch_requests(p)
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
    // The view's frame, read as a frame of its own (its origin is not the page's).
    const view = async () => (await page.locator('.reader-mail').elementHandle())?.contentFrame()
    const is_view = (url, st) => new RegExp(`/mail-view/${st}(/relay)?$`).test(url)
    const view_shown = async (state) => {
      if (!unfiltered) {
        await until(async () => is_view((await view())?.url() ?? '', state))
        await page.frameLocator('.reader-mail').locator('.wf').waitFor()
        return
      }
      await until(() => requested.some((u) => is_view(u, state)))
      await until(async () => {
        const f = await view()
        if (!f) return false
        return !is_view(f.url(), state) || (await f.locator('.wf').count()) > 0
      })
    }

    // The view at rest: its own refresh, while the view still holds one and may refresh, has
    // fired (the frame moved on), and whatever the page started has ended.
    const at_rest = async (state) => {
      await until(async () => {
        const f = await view()
        return !f || !is_view(f.url(), state) || (await f.locator('meta[http-equiv="refresh" i]').count()) === 0
      })
      await net.quiet()
    }

    it('fetches nothing while blocked', async () => {
      await page.locator('.row').filter({ hasText: 'Múr' }).first().click()
      await page.getByText('Obrázky zo siete sú zablokované', { exact: false }).waitFor()
      await view_shown('none')
      await at_rest('none')
      assert.deepEqual(outside(), [])
      assert.deepEqual(images.hits, [])
    })

    it('fetches no plain-http source once images are allowed', async () => {
      await page.getByRole('button', { name: 'Zobraziť obrázky' }).click()
      await page.getByRole('button', { name: 'Načítať aj tak' }).waitFor()
      await view_shown('https')
      await at_rest('https')
      assert.deepEqual(images.hits, [])
      assert.deepEqual(outside().filter((u) => u.startsWith('http:')), [])
    })

    it('loads the controls after the second step, and never anything else', async () => {
      await page.getByRole('button', { name: 'Načítať aj tak' }).click()
      await until(() => WALL_CONTROLS.every((p) => images.hits.includes(p)))
      await at_rest('http')
      assert.deepEqual(WALL_CONTROLS.filter((p) => !images.hits.includes(p)), [], 'the controls load')
      assert.deepEqual(wall_hits(images.hits).filter((p) => never(unfiltered).includes(p)), [])
      // Chromium names the page's origin on requests a style makes whatever the document's
      // policy says; never more than that (no path, nothing of the message).
      assert.deepEqual(images.referers.filter((r) => !/^\S+ http:\/\/127\.0\.0\.1:\d+\/$/.test(r)), [])
    })
  })
}

// "Upraviť" of a scheduled reply through the real program: the quoted received HTML goes into
// the editor, in the main window, whose own policy lets no network image in; nothing of the
// quote is fetched, though its image is there in the editor (and goes out with the message).
const no_program = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

describe('the editor with a quoted message', { skip: no_program }, () => {
  let keyring, s, page, images, H, net
  before(async () => {
    images = await image_host()
    H = `127.0.0.1:${images.port}`
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: keyring.env })
    page = s.page
    net = watch_requests(page)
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
    await net.quiet()
    assert.deepEqual(images.hits, [])
  })
})
