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
  // Both go: the string, and the image-set() whose var() could carry one.
  ['image-set string through a custom property', '<div style="--s:&quot;https://t.example/s.png&quot;; background-image:image-set(var(--s) 1x)">x</div>', true, 2, [/^(?!.*t\.example)/]],
  ['every loading property', '<div style="border-image:url(https://t.example/b.png) 30; list-style:url(https://t.example/l.png); cursor:url(https://t.example/c.cur),auto; mask:url(https://t.example/m.png); -webkit-mask-image:url(https://t.example/k.png); content:url(https://t.example/n.png); color: red">x</div>', true, 6, [/style="color: red"/, /^(?!.*t\.example)/]],
  ['scheme-relative url() in a style', '<div style="background:url(//t.example/r.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['a quote the splitter and the browser read apart', '<div style="color: red; font-family: \'a\\\\\'; background:url(https://t.example/z.png)">x</div>', true, 1, [/^(?!.*t\.example)/]],
  ['an escaped url in a style sheet', '<style>p { background: url(\\68ttps://t.example/p.png); color: red }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/]],
  ['SVG references and presentation attributes', '<svg><use href="https://t.example/u.svg#a"></use><rect filter="url(https://t.example/f.svg#f)" fill="url(#local)"></rect></svg>', true, 2, [/^(?!.*t\.example)/, /fill="url\(#local\)"/]],
  // A scheme with no or one slash is absolute against the page's real base (here http://127.0.0.1:9/).
  ['https: with no slashes in an image', '<img src="https:t.example/a.png">', true, 1, [/^(?!.*t\.example)/, /data-tarvion-blok/]],
  ['https: with one slash in a url()', '<div style="background:url(https:/t.example/b.png)">x</div>', true, 1, [/<div>x<\/div>/]],
  ['https: with no slashes in image-set()', '<div style="background-image:image-set(&quot;https:t.example/c.png&quot; 1x); color: red">x</div>', true, 1, [/style="color: red"/]],
  ['https: with no slashes in a style sheet', '<style>p { background: url(https:t.example/d.png); color: red }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/]],
  // Rules are written back from the parse, preludes and nested rules included.
  ['a prelude holding "{" keeps its string', '<style>@supports selector(a[title="{"]) { p { color: red; background: url(https://t.example/s.png) } }</style>', true, 1, [/^(?!.*t\.example)/, /@supports selector\(a\[title="\{"\]\)/, /color: red/]],
  ['a scope prelude holding "{"', '<style>@scope (.a[title="{"]) { p { color: red; background: url(https://t.example/sc.png) } }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/]],
  ['a nested rule is cleaned too', '<style>div { color: red; & p { color: blue; background: url(https://t.example/n.png) } }</style>', true, 1, [/^(?!.*t\.example)/, /color: red/, /color: blue/]],
  ['a custom function and its string result go', '<style>@function --f() { result: "https://t.example/f.png"; } p { background-image: image-set(--f() 1x); color: red }</style>', true, 1, [/^(?!.*t\.example)/, /^(?!.*@function)/, /color: red/]],
  ['an attribute in an image position counts', '<div style="background-image: image-set(attr(data-u) 1x); color: red" data-u="https://t.example/a.png">x</div>', true, 1, [/style="color: red"/]],
  // The second step is keyed on the scheme as the page resolves it.
  ['http behind a blank and an entity waits for the second step', '<img src=" &#x68;ttp://t.example/a.png"><img src="h&#x74;tp://t.example/b.png"><img src="&#9;http:\\\\t.example\\c.png"><img src="https://t.example/ok.png">', 'https', 3, [/src="https:\/\/t\.example\/ok\.png"/, /^(?!.*t\.example\/[abc])/]],
  ['http in a style waits for the second step, https does not', '<div style="background:url( HTTP://t.example/a.png); color: red">x</div><div style="background:url(https://t.example/b.png)">y</div>', 'https', 1, [/style="color: red"/, /b\.png/]],
  ['everything loads after the second step', '<img src="http://t.example/a.png">', 'http', 0, [/src="http:\/\/t\.example\/a\.png"/]],
  // SVG animation that would set a source goes whatever is allowed.
  ['SVG set and animate of a source go', '<svg><image><set attributeName="href" to="https://t.example/s.png"></set><animate attributeName="xlink:href" values="https://t.example/a.png"></animate></image></svg>', false, 0, [/^(?!.*t\.example)/, /^(?!.*<set)/, /^(?!.*<animate)/]],
  // The view's own wall: removed whether remote content is allowed or not.
  ['scripts, frames, embeds, links, metas and handlers go even when allowed',
    '<script>alert(1)</script><iframe srcdoc="&lt;img src=x&gt;"></iframe><object data="https://t.example/o"></object><embed src="https://t.example/e"><link rel="preload" as="image" href="https://t.example/l.png"><meta http-equiv="refresh" content="0;url=https://t.example/"><img src="a.png" onerror="alert(1)" ONLOAD="x()"><svg onload="x()"><script>x()</script><filter id="f"><feImage href="https://t.example/fe.png"></feImage></filter></svg><p>zostane</p>',
    false, 0, [/^(?!.*<script)/, /^(?!.*<iframe)/, /^(?!.*<object)/, /^(?!.*<embed)/, /^(?!.*<link)/, /^(?!.*<meta)/, /^(?!.*feImage)/i, /^(?!.*\son)/i, /<p>zostane<\/p>/, /<img src="a.png">/]],
  // Text the style would write into a link, which no check of the link's text would see, goes
  // whatever is allowed; the rest of each rule stays.
  ['generated text of ::before, ::after and ::marker goes',
    '<style>a span::before { content: "www.banka.sk"; color: red } a:after { content: attr(title) } a::marker { content: "banka.sk" } p { color: blue }</style>',
    false, 0, [/^(?!.*banka)/, /^(?!.*attr\()/, /color: red/, /color: blue/]],
  ['generated text in a nested rule and under a media rule goes',
    '<style>a { color: red; & .b::before { content: "www.banka.sk" } } @media all { .c::after { content: "www." "banka.sk"; color: green } }</style>',
    true, 0, [/^(?!.*banka)/, /color: red/, /color: green/]],
  ['quotation marks and list markers made of strings go',
    '<style>q { quotes: "www.banka.sk" "" } a { display: list-item; list-style-type: "www.banka.sk"; color: red } li { list-style-type: square }</style><q style="quotes: \'banka.sk\' \'\'; color: red">x</q><a style="list-style: \'banka.sk\' inside">y</a>',
    false, 0, [/^(?!.*banka)/, /list-style-type: square/, /<q style="color: red;?">x<\/q>/, /<a>y<\/a>/]],
]

describe('neutraliser in Chromium', () => {
  let m, page
  before(async () => {
    m = await module_page('src/lib/neutralize.ts')
    page = m.page
    // The base the program's page has in browser mode.
    await page.evaluate(() => {
      const b = document.createElement('base')
      b.href = 'http://127.0.0.1:9/'
      document.head.appendChild(b)
    })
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
      ['https://a.example/x', '//a.example/x', ' HTTP://a.example ', 'x.png', '/x.png', 'data:image/png;base64,AA', 'cid:x', 'x-blocked://a', 'about:blank', 'blob:https://a/1', 'javascript:alert(1)', 'http://[bad'].map((r) => window.N.is_remote_ref(r)),
    )
    assert.deepEqual(got, [true, true, true, false, false, false, false, false, false, false, false, false])
  })

  it('the remote and the insecure test against the real base of each mode', async () => {
    const got = await page.evaluate(() => {
      const rows = [
        ['https:a.example/x', 'http://127.0.0.1:9/'], ['https:/a.example/x', 'http://127.0.0.1:9/'], ['http:a.example/x', 'http://127.0.0.1:9/'],
        ['http:a.example/x', 'tarvion://localhost/index.html'], ['https:a.example', 'tarvion://localhost/index.html'], ['x.png', 'tarvion://localhost/index.html'],
        [' \thttp:\\\\a.example\\x', 'http://127.0.0.1:9/'], ['//a.example/x', 'tarvion://localhost/index.html'],
      ]
      return rows.map(([r, b]) => [window.N.is_remote_ref(r, b), window.N.is_insecure_ref(r, b)])
    })
    assert.deepEqual(got, [[true, false], [true, false], [false, false], [true, true], [true, false], [false, false], [true, true], [true, true]])
  })

  it('counts the sources the second step would add as the page reads them', async () => {
    const n = await page.evaluate(() => window.N.count_insecure('<img src=" h&#x74;tp://t.example/a"><div style="background:url(&#9;http://t.example/b)"></div><img src="https://t.example/c">'))
    assert.equal(n, 2)
  })
})
