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
