// The remote-content vectors of the reader's tests: style attributes in every syntax a browser
// reads as a load, elements that load on their own, a message carrying all of them, and the
// loopback image host that counts what it is asked.
import { createServer } from 'node:http'

/**
 * A loopback image host that counts what it is asked: `hits` holds every path in order, and
 * `reports` the JSON of `?d=` by path for the /report/… paths a page script sends.
 */
export async function image_host() {
  const hits = []
  const reports = {}
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1')
    hits.push(url.pathname)
    if (url.pathname.startsWith('/report/')) reports[url.pathname] = JSON.parse(url.searchParams.get('d') ?? 'null')
    res.writeHead(200, { 'Content-Type': 'image/gif' }).end(Buffer.from('R0lGODlhAQABAAAAACw=', 'base64'))
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  return { hits, reports, port: server.address().port, stop: () => new Promise((r) => server.close(r)) }
}

// [path, style attribute with H standing for the image host]; each element is sized so it is laid out.
export const STYLE_VECTORS = [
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
export const ACTIVE = (H) =>
  `<link rel="preload" as="image" href="http://${H}/preload">` +
  `<svg width="20" height="20"><filter id="f"><feImage href="http://${H}/feimage"/></filter><rect width="20" height="20" filter="url(#f)"/></svg>` +
  `<object data="http://${H}/object"></object><embed src="http://${H}/embed">` +
  `<iframe srcdoc="&lt;img src=http://${H}/srcdoc&gt;"></iframe>` +
  `<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onload="this.dataset.ran='1'">`

/**
 * What of ACTIVE is still in the reader's view (`host`, the element of its shadow root). It runs
 * in the page, so it uses nothing from outside itself.
 */
export function active_content(host) {
  const root = host.shadowRoot
  return {
    tags: [...root.querySelectorAll('link, object, embed, iframe, script, meta, feImage')].map((e) => e.localName),
    handlers: [...root.querySelectorAll('*')].filter((e) => e.getAttributeNames().some((n) => /^on/i.test(n))).length,
    ran: root.querySelector('img[data-ran]') !== null,
  }
}
export const NO_ACTIVE_CONTENT = { tags: [], handlers: 0, ran: false }

/** Paths of ACTIVE: never loaded, images allowed or not. */
export const ACTIVE_PATHS = ['/preload', '/feimage', '/object', '/embed', '/srcdoc']

/** The list row and the detail of one message holding every vector, for the host H. */
export function vector_message(H) {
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
  return { row, detail }
}
