// The remote-content vectors of the reader's tests: style attributes in every syntax a browser
// reads as a load, elements that load on their own, a message carrying all of them, and the
// loopback image host that counts what it is asked.
import { createServer } from 'node:http'

/**
 * A loopback image host that counts what it is asked: `hits` holds every path in order, and
 * `reports` the JSON of `?d=` by path for the /report/… paths a page script sends. `answers`,
 * when given, decides which questions get an image: it is given the address and refused ones
 * are answered 404 (so a page can ask what the test outside has seen, by tools.ask).
 */
export async function image_host(answers = () => true) {
  const hits = []
  const reports = {}
  const referers = []
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1')
    hits.push(url.pathname)
    if (req.headers.referer && !url.pathname.startsWith('/report/')) referers.push(`${url.pathname} ${req.headers.referer}`)
    if (url.pathname.startsWith('/report/')) reports[url.pathname] = JSON.parse(url.searchParams.get('d') ?? 'null')
    if (!answers(url)) return res.writeHead(404, { 'Cache-Control': 'no-store' }).end()
    res.writeHead(200, { 'Content-Type': 'image/gif' }).end(Buffer.from('R0lGODlhAQABAAAAACw=', 'base64'))
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  return { hits, reports, referers, port: server.address().port, stop: () => new Promise((r) => server.close(r)) }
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
 * What of ACTIVE is still in the reader's view (`host`, the frame of its own document, or an
 * element inside it). It runs in the page or the view, so it uses nothing from outside itself.
 */
export function active_content(host) {
  const root = host.contentDocument ?? host.ownerDocument
  return {
    tags: [...root.body.querySelectorAll('link, object, embed, iframe, script, meta, feImage')].map((e) => e.localName),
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

/**
 * The wall's message for the image host H: two controls (an image and a background), what a
 * message could fetch besides images (a sheet, an import, a font, a prefetch, media, a frame, a
 * refresh, a script), and the parser-differential classes (a scheme with no slashes, a sheet
 * prelude holding "{", a custom function's string result, http hidden by blanks and entities,
 * SVG animation setting a source). Sized so that everything is laid out.
 */
export const WALL_CONTROLS = ['/wall/img', '/wall/bg']
export const WALL_NEVER = ['/wall/sheet.css', '/wall/import.css', '/wall/font.woff', '/wall/prefetch', '/wall/audio', '/wall/object', '/wall/frame', '/wall/refresh', '/wall/script']
export function wall_message(H) {
  const html =
    `<img src="http://${H}/wall/img" width="20" height="20" alt="">` +
    `<div style="width:20px;height:20px;background:url(http://${H}/wall/bg)">.</div>` +
    `<link rel="stylesheet" href="http://${H}/wall/sheet.css">` +
    `<style>@import url(http://${H}/wall/import.css); @font-face{font-family:Wf;src:url(http://${H}/wall/font.woff)} .wf{font-family:Wf}</style><p class="wf">písmo</p>` +
    `<link rel="prefetch" href="http://${H}/wall/prefetch">` +
    `<audio src="http://${H}/wall/audio" preload="auto"></audio>` +
    `<object data="http://${H}/wall/object" width="20" height="20"></object>` +
    `<iframe src="http://${H}/wall/frame" width="20" height="20"></iframe>` +
    `<meta http-equiv="refresh" content="1;url=http://${H}/wall/refresh">` +
    `<img src="x:" onerror="new Image().src='http://${H}/wall/script'" alt="">` +
    // the classes
    `<img src="http:${H}/wall/c1" width="20" height="20" alt=""><img src="https:sledovanie.example/wall/c1s" width="20" height="20" alt="">` +
    `<div style="width:20px;height:20px;background:url(https:/sledovanie.example/wall/c1u)">.</div>` +
    `<style>@supports selector(a[title="{"]) { .c2 { background:url(http://${H}/wall/c2) } }</style><div class="c2" style="width:20px;height:20px">.</div>` +
    `<style>@function --f() { result: "http://${H}/wall/c3"; } .c3 { background-image: image-set(--f() 1x) }</style><div class="c3" style="width:20px;height:20px">.</div>` +
    `<img src=" &#x68;ttp://${H}/wall/c4" width="20" height="20" alt=""><img src="h&#x74;tp://${H}/wall/c4b" width="20" height="20" alt="">` +
    `<img src="&#9;http:\\${H}\\wall\\c4c" width="20" height="20" alt="">` +
    `<svg width="20" height="20"><image width="20" height="20"><set attributeName="href" to="http://${H}/wall/c6"/></image>` +
    `<image width="20" height="20"><animate attributeName="xlink:href" values="http://${H}/wall/c6b" dur="1s"/></image></svg>`
  const detail = {
    uid: 11, subject: 'Múr', from: 'Odosielateľ <x@sledovanie.example>', to: 'ja@firma.example', cc: '', date: new Date().toISOString(),
    html, text: null, attachments: [], message_id: '<w11@sledovanie.example>', in_reply_to: '', receipt_to: '',
  }
  const row = {
    account_id: 'a1', folder: 'INBOX', uid: 11, subject: 'Múr', from_name: 'Odosielateľ', from_email: 'x@sledovanie.example',
    date: new Date().toISOString(), seen: false, flagged: false, snippet: '', size: 3000, has_attachments: false,
    message_id: '<w11@sledovanie.example>', thread_id: '<w11@sledovanie.example>',
  }
  return { row, detail }
}
