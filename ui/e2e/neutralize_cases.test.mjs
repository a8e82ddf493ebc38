// The neutraliser's cases in Chromium itself: its CSS parser, not a stand-in, decides what a
// style sheet holds. The module is bundled on the fly and run in a blank page.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { module_page } from './harness.mjs'

// [name, html, block, expected count, checks on the serialised fragment]
const CASES = [
  ['scheme-relative image is https and blocked', '<img src="//cdn.example.com/a.png">', true, 1, [/<img data-tarvion-blok="">/]],
  ['remote background alone removes the style attribute', '<div style="background: url(https://t.example/b.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['remote image and a colour keep the colour', '<div style="background-image:url(\'https://t.example/b.png\'); color: red">x</div>', true, 1, [/style="color: red"/, /^(?!.*t\.example)/]],
  ['media rule keeps its structure and other declarations', '<style>@media (min-width: 10px) { p { color: blue; background: url(https://t.example/b.png) } }</style>', true, 1, [/@media \(min-width: 10px\)\s*\{/, /color: blue/, /^(?!.*t\.example)/]],
  ['@import vanishes when blocking', '<style>@import url(https://t.example/a.css); p{color:red}</style>', true, 0, [/^(?!.*@import)/, /color: red/]],
  ['@import vanishes when allowed', '<style>@import "https://t.example/a.css"; p{color:red}</style>', false, 0, [/^(?!.*@import)/, /color: red/]],
  ['relative and cid images stay', '<img src="obr/a.png"><img src="cid:img1.x@y">', true, 0, [/src="obr\/a.png"/, /src="cid:img1.x@y"/]],
  ['allowed content stays', '<img src="https://t.example/a.png"><div style="background:url(https://t.example/b.png)">x</div>', false, 0, [/src="https:\/\/t.example\/a.png"/, /b\.png/]],
  ['srcset, background and poster go', '<img src="a.png" srcset="https://t.example/a2.png 2x"><table background="https://t.example/t.png"></table>', true, 2, [/^(?!.*t\.example)/]],
  ['escaping selectors are dropped', '<style>:host { display: none } ::slotted(p) { color: red } p { color: green }</style>', true, 0, [/^(?!.*:host)/, /^(?!.*slotted)/, /color: green/]],
  ['font-face with a remote source is dropped, a data one stays', '<style>@font-face { font-family: A; src: url(https://t.example/a.woff) } @font-face { font-family: B; src: url(data:font/woff;base64,AA) }</style>', true, 0, [/^(?!.*t\.example)/, /font-family: B/]],
  ['image-set with a remote string', '<style>p { background-image: image-set("https://t.example/a.png" 1x) ; color: red }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/]],
  ['document-wide rules never pass', '<style>@property --x { syntax: "<color>"; inherits: true; initial-value: red } @page { margin: 0 } p { color: red }</style>', true, 0, [/^(?!.*@property)/, /^(?!.*@page)/, /color: red/]],
  ['picture sources, image inputs and SVG images are neutralised',
    '<picture><source srcset="https://t.example/a.webp"><img src="a.png"></picture><input type="IMAGE" src="https://t.example/i.png"><svg><image href="https://t.example/s.png"></image><image xlink:href="https://t.example/x.png"></image></svg>',
    true, 4, [/^(?!.*t\.example)/]],
  ['a url inside quotes with a semicolon stays one declaration', '<p style="background-image: url(\'https://t.example/a;b.png\'); color: red">x</p>', true, 1, [/style="color: red"/]],
  ['custom property holding a remote image is removed', '<div style="--bg: url(https://t.example/v.png); background-image: var(--bg)">x</div>', true, 1, [/^(?!.*t\.example)/]],
  // Style attributes judged as the browser reads them, whatever the syntax.
  ['hex escape in url()', '<div style="background:url(\\68ttps://t.example/h.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['hex escape in the function name', '<div style="background:\\75 rl(https://t.example/h.png); color: red">x</div>', true, 1, [/style="color: red"/, /^(?!.*t\.example)/]],
  ['one-character escapes', '<div style="background:u\\rl(h\\ttps://t.example/e.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['a comment before url()', '<div style="background:/* x */url(https://t.example/c.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['upper-case URL(', '<div style="BACKGROUND-IMAGE:URL(https://t.example/u.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['escaped url inside quotes', '<div style="background-image:url(&quot;\\68ttps://t.example/q.png&quot;)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['-webkit-image-set with url()', '<div style="background-image:-webkit-image-set(url(https://t.example/w.png) 1x)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['image-set string through a custom property', '<div style="--s:&quot;https://t.example/s.png&quot;; background-image:image-set(var(--s) 1x)">x</div>', true, 1, [/^(?!.*t\.example)/]],
  ['every loading property', '<div style="border-image:url(https://t.example/b.png) 30; list-style:url(https://t.example/l.png); cursor:url(https://t.example/c.cur),auto; mask:url(https://t.example/m.png); -webkit-mask-image:url(https://t.example/k.png); content:url(https://t.example/n.png); color: red">x</div>', true, 6, [/style="color: red"/, /^(?!.*t\.example)/]],
  ['scheme-relative url() in a style', '<div style="background:url(//t.example/r.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['a quote the splitter and the browser read apart', '<div style="color: red; font-family: \'a\\\\\'; background:url(https://t.example/z.png)">x</div>', true, 1, [/^(?!.*t\.example)/]],
  ['an escaped url in a style sheet', '<style>p { background: url(\\68ttps://t.example/p.png); color: red }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/]],
  ['SVG references and presentation attributes', '<svg><use href="https://t.example/u.svg#a"></use><rect filter="url(https://t.example/f.svg#f)" fill="url(#local)"></rect></svg>', true, 2, [/^(?!.*t\.example)/, /fill="url\(#local\)"/]],
  // The view's own wall: removed whether remote content is allowed or not.
  ['scripts, frames, embeds, links, metas and handlers go even when allowed',
    '<script>alert(1)</script><iframe srcdoc="&lt;img src=x&gt;"></iframe><object data="https://t.example/o"></object><embed src="https://t.example/e"><link rel="preload" as="image" href="https://t.example/l.png"><meta http-equiv="refresh" content="0;url=https://t.example/"><img src="a.png" onerror="alert(1)" ONLOAD="x()"><svg onload="x()"><script>x()</script><filter id="f"><feImage href="https://t.example/fe.png"></feImage></filter></svg><p>zostane</p>',
    false, 0, [/^(?!.*<script)/, /^(?!.*<iframe)/, /^(?!.*<object)/, /^(?!.*<embed)/, /^(?!.*<link)/, /^(?!.*<meta)/, /^(?!.*feImage)/i, /^(?!.*\son)/i, /<p>zostane<\/p>/, /<img src="a.png">/]],
]

describe('neutraliser in Chromium', () => {
  let m, page
  before(async () => {
    m = await module_page('src/lib/neutralize.ts')
    page = m.page
  })
  after(async () => m?.stop())

  for (const [name, html, block, count, checks] of CASES) {
    it(name, async () => {
      const got = await page.evaluate(
        ([html, block]) => {
          const r = window.N.neutralize_mail_html(html, block, document)
          const box = document.createElement('div')
          box.appendChild(r.uzly)
          return { n: r.blokovane, html: box.innerHTML.replace(/\n/g, ' ') }
        },
        [html, block],
      )
      assert.equal(got.n, count, got.html)
      for (const re of checks) assert.match(got.html, re)
    })
  }

  it('the remote test', async () => {
    const got = await page.evaluate(() =>
      ['https://a.example/x', '//a.example/x', ' HTTP://a.example ', 'x.png', '/x.png', 'data:image/png;base64,AA', 'cid:x', 'x-blocked://a', 'about:blank', 'blob:https://a/1', 'javascript:alert(1)', 'http://[bad'].map(window.N.is_remote_ref),
    )
    assert.deepEqual(got, [true, true, true, false, false, false, false, false, false, false, false, false])
  })
})
