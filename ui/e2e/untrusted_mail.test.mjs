// A received message with remote images and a look-alike link, in Chromium: nothing is fetched
// before the user allows it, the message's styles stay inside its view, and the link shows and
// asks about its real target.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { ARTIFACTS, open_session, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { watch_requests } from './page_quiet.mjs'


function summary(uid, subject) {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Banka', from_email: 'info@banka.example',
    date: new Date().toISOString(), seen: false, flagged: false, snippet: '', size: 3000, has_attachments: false,
    message_id: `<m${uid}@banka.example>`, thread_id: `<m${uid}@banka.example>`,
  }
}

/** A loopback web server that stands for the sender's image host and counts what it is asked. */
async function image_host() {
  const hits = []
  const server = createServer((req, res) => {
    hits.push(req.url)
    res.writeHead(200, { 'Content-Type': 'image/gif' }).end(Buffer.from('R0lGODlhAQABAAAAACw=', 'base64'))
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  return { hits, port: server.address().port, stop: () => new Promise((r) => server.close(r)) }
}

describe('untrusted mail', () => {
  let s, page, images, net
  const requested = []

  before(async () => {
    images = await image_host()
    const html =
      `<style>.list-title{color:rgb(255,0,0)!important} body{background:red}</style>` +
      `<p>Dobrý deň, potvrďte svoj účet.</p>` +
      `<img src="http://127.0.0.1:${images.port}/pixel.gif" alt="logo">` +
      // A scheme with no slashes, and plain http behind a blank and an entity.
      `<img src="https:sledovanie.example/bez-lomitok.png" alt="">` +
      `<img src=" &#x68;ttp://127.0.0.1:${images.port}/entita.gif" alt="">` +
      `<div style="background-image:url(https://sledovanie.example/bg.png);color:#123456">pozadie</div>` +
      `<p><a href="https://zly.example/login">https://www.mojabanka.example/prihlasenie</a></p>` +
      `<div class="overlay" style="position:fixed;inset:0;pointer-events:none;background:rgba(255,0,0,.2)"></div>`
    const detail = {
      uid: 7, subject: 'Overenie účtu', from: 'Banka <info@banka.example>', to: 'ja@firma.example', cc: '', date: new Date().toISOString(),
      html, text: null, attachments: [], message_id: '<m7@banka.example>', in_reply_to: '', receipt_to: '',
    }
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: [summary(7, 'Overenie účtu')],
      messages: { 'a1|INBOX|7': detail },
      onPage: (p) => p.on('request', (r) => requested.push(r.url())),
    })
    page = s.page
    net = watch_requests(page)
  })
  after(async () => {
    await s?.stop()
    await images?.stop()
  })

  // Requests that would leave the page for the network (an x-blocked: source is refused in the
  // browser itself).
  const remote = () =>
    requested.filter((u) => /^https?:/.test(u) && (u.includes(`127.0.0.1:${images.port}`) || u.includes('sledovanie.example')))

  it('opens with every remote item blocked and nothing fetched', async () => {
    await page.locator('.row').first().click()
    await page.getByText('Obrázky zo siete sú zablokované (4).', { exact: false }).waitFor()
    await net.quiet()
    assert.deepEqual(remote(), [])
    assert.deepEqual(images.hits, [])
    const colour = await page.frameLocator('.reader-mail').locator('div[style]').first().evaluate((d) => getComputedStyle(d).color)
    assert.equal(colour, 'rgb(18, 52, 86)')
  })

  it("keeps the message's styles inside its view", async () => {
    const title = await page.locator('.list-title').evaluate((e) => getComputedStyle(e).color)
    assert.notEqual(title, 'rgb(255, 0, 0)')
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor)
    assert.notEqual(bg, 'rgb(255, 0, 0)')
    // The overlay's box in the page: its box in the view's own document, moved by the frame's place.
    const overlay_in_view = await page.frameLocator('.reader-mail').locator('.overlay').evaluate((o) => {
      const r = o.getBoundingClientRect()
      return [r.left, r.top, r.right, r.bottom]
    })
    const [host, overlay] = await page.locator('.reader-mail').evaluate((h, o) => {
      const f = h.getBoundingClientRect()
      const clip = (v, lo, hi) => Math.max(lo, Math.min(hi, v))
      return [[f.left, f.top, f.right, f.bottom], [clip(f.left + o[0], f.left, f.right), clip(f.top + o[1], f.top, f.bottom), clip(f.left + o[2], f.left, f.right), clip(f.top + o[3], f.top, f.bottom)]]
    }, overlay_in_view)
    const painted = await page.locator('.reader-mail').evaluate((h, o) => o[2] - o[0] <= h.clientWidth && o[3] - o[1] <= h.clientHeight, overlay_in_view)
    assert.ok(painted, 'the overlay is no larger than the view')
    assert.ok(overlay[0] >= host[0] && overlay[1] >= host[1] && overlay[2] <= host[2] && overlay[3] <= host[3], `${overlay} inside ${host}`)
  })

  it('the link shows its real target in the status line and the sheet, and asks before opening', async () => {
    const link = page.frameLocator('.reader-mail').locator('a')
    await link.hover()
    const status = page.locator('.stav-odkazu')
    await status.waitFor()
    assert.match(await status.textContent(), /⚠ Text ukazuje www\.mojabanka\.example, ale odkaz vedie na zly\.example/)
    await link.click({ button: 'right' })
    const sheet = page.getByRole('dialog', { name: 'Odkaz' })
    await sheet.waitFor()
    assert.equal(await sheet.locator('.harok-url b').first().textContent(), 'zly.example')
    assert.match(await sheet.textContent(), /Text odkazu ukazuje www\.mojabanka\.example, ale odkaz vedie na zly\.example/)
    await page.screenshot({ path: join(ARTIFACTS, 'link-sheet.png') })
    await page.keyboard.press('Escape')
    await sheet.waitFor({ state: 'detached' })
    const before = page.url()
    const pages = page.context().pages().length
    await link.click()
    const ask = page.getByRole('alertdialog', { name: 'Odkaz vedie inam, než ukazuje' })
    await ask.waitFor()
    assert.match(await ask.textContent(), /https:\/\/zly\.example\/login/)
    await ask.getByRole('button', { name: 'Zrušiť' }).click()
    assert.equal(page.url(), before)
    assert.equal(page.context().pages().length, pages)
  })

  it('loads remote images only once allowed, and the insecure one only on its own permission', async () => {
    await page.getByRole('button', { name: 'Zobraziť obrázky' }).click()
    await page.getByText('cez nezabezpečené pripojenie (http)', { exact: false }).waitFor()
    await until(() => ['sledovanie.example/bg.png', 'sledovanie.example/bez-lomitok.png'].every((p) => remote().some((u) => u.includes(p))))
    // Until a plain-http request made with them has reached the image host, or been refused.
    await net.quiet()
    assert.ok(remote().some((u) => u.includes('sledovanie.example/bg.png')), 'the https background is asked for once allowed')
    assert.ok(remote().some((u) => u.includes('sledovanie.example/bez-lomitok.png')), 'so is the https image written without slashes')
    assert.deepEqual(images.hits, [])
    await page.getByRole('button', { name: 'Načítať aj tak' }).click()
    await until(() => images.hits.length >= 2)
    assert.deepEqual([...images.hits].sort(), ['/entita.gif', '/pixel.gif'])
  })
})
