// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { fill_mail_view, mail_frame_sandbox, mail_view_src, stale_view, type RemoteState } from './mail_view'

describe('mail_frame_sandbox', () => {
  // A browser's frame never shares the page's origin, whatever runs in it; only its own script
  // runs there, by the view's policy. The native window's runs no script at all.
  it.each<[string, boolean, string[], string]>([
    ['a browser\'s', true, ['allow-scripts'], '/mail-view/https/relay'],
    ['the native window\'s', false, ['allow-same-origin'], '/mail-view/https'],
  ])('%s frame', (_what, relayed, sandbox, src) => {
    expect(mail_frame_sandbox(relayed).split(/\s+/)).toEqual(sandbox)
    expect(mail_view_src('https', relayed)).toBe(src)
  })
})

describe('stale_view', () => {
  const doc = (url: string, body = true) => ({ URL: url, body: body ? {} : null }) as unknown as Document
  it.each<[string, Document | null, RemoteState, boolean]>([
    ['the previous state\'s view', doc('tarvion://localhost/mail-view/https'), 'http', true],
    ['a view loaded before images were allowed', doc('http://127.0.0.1:5/mail-view/none'), 'https', true],
    ['the view of this state', doc('tarvion://localhost/mail-view/http'), 'http', false],
    ['the first blank page', doc('about:blank'), 'http', false],
    ['no document yet', null, 'none', false],
    ['a view without its body yet', doc('tarvion://localhost/mail-view/none', false), 'http', false],
  ])('%s', (_what, d, state, stale) => {
    expect(stale_view(d, state)).toBe(stale)
  })
})

describe('fill_mail_view', () => {
  // WebKitGTK lays out a word that runs over several text nodes in time that grows with the
  // square of its length; a parser's pieces and what the filter takes out of a word join again.
  it('puts each run of text in one node', () => {
    const doc = document.implementation.createHTMLDocument('')
    const word = 'x'.repeat(70000)
    fill_mail_view(doc, `<p>${word}<script>a()</script>${word}<object></object>y</p>`, 'none')
    const p = doc.body.querySelector('p')!
    const kinds = [...p.childNodes].map((n) => n.nodeName).join(' ')
    expect(kinds).not.toContain('#text #text')
    expect(p.textContent).toBe(word + word + 'y')
  })

  // WebKitGTK lays a run with no break opportunity out far slower than words.
  it('gives a run longer than any line break opportunities that add no text, and leaves the rest alone', () => {
    const doc = document.implementation.createHTMLDocument('')
    const run = 'x'.repeat(5000)
    const url = 'https://a.example/' + 'b'.repeat(300)
    const html = `<style>p{color:red}/*${run}*/</style><p>${url} ahoj ${run} <b>koniec</b></p>`
    fill_mail_view(doc, html, 'none')
    const p = doc.body.querySelector('p')!
    expect(p.textContent).toBe(`${url} ahoj ${run} koniec`)
    const pieces = [...p.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent!.length)
    expect(Math.max(...pieces.slice(1, -1))).toBeLessThanOrEqual(64)
    expect(p.firstChild!.textContent!.startsWith(url + ' ahoj ')).toBe(true)
    expect(p.querySelectorAll('wbr').length).toBeGreaterThanOrEqual(5000 / 64 - 1)
    expect(doc.body.querySelector('style')!.childNodes.length).toBe(1)
  })

  it.each([
    ['Japanese', '東京の会議は、明日の午後三時からです。'.repeat(150)],
    ['Thai', 'ประชุมพรุ่งนี้บ่ายสามโมง'.repeat(120)],
  ])('leaves a long run of %s, which the engine breaks itself, as it is', (_name, run) => {
    const doc = document.implementation.createHTMLDocument('')
    fill_mail_view(doc, `<p>${run}</p>`, 'none')
    const p = doc.body.querySelector('p')!
    expect(p.querySelectorAll('wbr').length).toBe(0)
    expect(p.textContent).toBe(run)
  })

  it.each([
    ['surrogate pairs', 'a' + '😀'.repeat(3000)],
    ['letters with their marks', 'e\u0301\u0323'.repeat(2000)],
    ['joined sequences', '👩\u200d💻'.repeat(1500)],
  ])('never breaks a run of %s inside one character', (_name, run) => {
    const doc = document.implementation.createHTMLDocument('')
    fill_mail_view(doc, `<p>${run}</p>`, 'none')
    const p = doc.body.querySelector('p')!
    expect(p.querySelectorAll('wbr').length).toBeGreaterThan(10)
    for (const t of [...p.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent!)) {
      expect(t).toMatch(/^(?![\p{M}\u200d]).*(?<!\u200d)$/su)
      expect(t).toMatch(/^(?:[\ud800-\udbff][\udc00-\udfff]|[^\ud800-\udfff])*$/)
    }
    expect(p.textContent).toBe(run)
  })
})
