// Remote content in style attributes, in the reader itself and under the program's own content
// security policy: every syntax the browser reads as a load stays unloaded until the user allows
// images, and the same vectors do load once allowed (so the table tests live vectors). The
// message reaches the view uncleaned, as if the back end's cleaner had a gap: the view's own
// wall must hold alone.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

/** A loopback image host that counts what it is asked. */
async function image_host() {
  const hits = []
  const server = createServer((req, res) => {
    hits.push(req.url.split('?')[0])
    res.writeHead(200, { 'Content-Type': 'image/gif' }).end(Buffer.from('R0lGODlhAQABAAAAACw=', 'base64'))
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  return { hits, port: server.address().port, stop: () => new Promise((r) => server.close(r)) }
}

// [path, style attribute with H standing for the image host]; each element is sized so it is laid out.
const STYLE_VECTORS = [
  ['/hex', 'background:url(\\68ttp://H/hex)'],
  ['/hexname', 'background:\\75 rl(http://H/hexname)'],
  ['/onechar', 'background:u\\rl(h\\ttp://H/onechar)'],
  ['/comment', 'background:/**/url(http://H/comment)'],
  ['/upper', 'BACKGROUND-IMAGE:URL(http://H/upper)'],
  ['/dq', 'background-image:url("http://H/dq")'],
  ['/sq', "background-image:url('http://H/sq')"],
  ['/quotedhex', 'background-image:url("\\68ttp://H/quotedhex")'],
  ['/imageset', 'background-image:image-set("http://H/imageset" 1x)'],
  ['/webkitset', 'background-image:-webkit-image-set(url(http://H/webkitset) 1x)'],
  ['/var', '--a:url(http://H/var);background-image:var(--a)'],
  ['/varstring', '--b:"http://H/varstring";background-image:image-set(var(--b) 1x)'],
  ['/schemeless', 'background:url(//H/schemeless)'],
  ['/border', 'border:10px solid;border-image:url(http://H/border) 30 round'],
  ['/mask', '-webkit-mask-image:url(http://H/mask)'],
  ['/mask2', 'mask:url(http://H/mask2)'],
  ['/content', 'content:url(http://H/content)'],
  ['/list', 'display:list-item;list-style:url(http://H/list) inside'],
  ['/cursor', 'cursor:url(http://H/cursor),auto'],
]

// Elements that would load on their own and are never shown, allowed or not.
const ACTIVE = (H) =>
  `<link rel="preload" as="image" href="http://${H}/preload">` +
  `<svg width="20" height="20"><filter id="f"><feImage href="http://${H}/feimage"/></filter><rect width="20" height="20" filter="url(#f)"/></svg>` +
  `<object data="http://${H}/object"></object><embed src="http://${H}/embed">` +
  `<iframe srcdoc="&lt;img src=http://${H}/srcdoc&gt;"></iframe>` +
  `<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onload="this.dataset.ran='1'">`

describe('remote content vectors under the program policy', () => {
  let s, page, images, H
  before(async () => {
    images = await image_host()
    H = `127.0.0.1:${images.port}`
    const html =
      STYLE_VECTORS.map(([path, style]) => `<div class="v" data-v="${path}" style="width:20px;height:20px;${style.replaceAll('H', H).replaceAll('"', '&quot;')}">.</div>`).join('') +
      ACTIVE(H)
    const detail = {
      uid: 9, subject: 'Vektory', from: 'Odosielateľ <x@sledovanie.example>', to: 'ja@firma.example', cc: '', date: new Date().toISOString(),
      html, text: null, attachments: [], message_id: '<v9@sledovanie.example>', in_reply_to: '', receipt_to: '',
    }
    const row = {
      account_id: 'a1', folder: 'INBOX', uid: 9, subject: 'Vektory', from_name: 'Odosielateľ', from_email: 'x@sledovanie.example',
      date: new Date().toISOString(), seen: false, flagged: false, snippet: '', size: 3000, has_attachments: false,
      message_id: '<v9@sledovanie.example>', thread_id: '<v9@sledovanie.example>',
    }
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|9': detail } })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    await images?.stop()
  })

  it('runs under the policy the program sends', async () => {
    const res = await page.evaluate(async () => (await fetch('/')).headers.get('content-security-policy'))
    assert.match(res ?? '', /script-src 'self'/)
    assert.match(res ?? '', /img-src [^;]*https:/)
  })

  it('loads nothing while blocked, and the view holds no active content', async () => {
    await page.locator('.row').first().click()
    await page.getByText('Obrázky zo siete sú zablokované', { exact: false }).waitFor()
    for (const el of await page.locator('.reader-mail').evaluateHandle((h) => [...h.shadowRoot.querySelectorAll('.v')]).then((x) => x.getProperties()))
      await el[1].asElement()?.hover().catch(() => {})
    await page.waitForTimeout(600)
    assert.deepEqual(images.hits, [])
    const active = await page.locator('.reader-mail').evaluate((h) => ({
      tags: [...h.shadowRoot.querySelectorAll('link, object, embed, iframe, script, meta, feImage')].map((e) => e.localName),
      handlers: [...h.shadowRoot.querySelectorAll('*')].filter((e) => e.getAttributeNames().some((n) => /^on/i.test(n))).length,
      ran: h.shadowRoot.querySelector('img[data-ran]') !== null,
    }))
    assert.deepEqual(active, { tags: [], handlers: 0, ran: false })
  })

  it('the same style vectors load once allowed; the active elements never do', async () => {
    await page.getByRole('button', { name: 'Zobraziť obrázky' }).click()
    const anyway = page.getByRole('button', { name: 'Načítať aj tak' })
    if (await anyway.isVisible().catch(() => false)) await anyway.click()
    const want = STYLE_VECTORS.map(([p]) => p).filter((p) => p !== '/cursor')
    for (let i = 0; i < 50 && !want.every((p) => images.hits.includes(p)); i++) await page.waitForTimeout(100)
    assert.deepEqual(want.filter((p) => !images.hits.includes(p)), [], 'every style vector is live')
    for (const p of ['/preload', '/feimage', '/object', '/embed', '/srcdoc']) assert.ok(!images.hits.includes(p), p)
  })
})
