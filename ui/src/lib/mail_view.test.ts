// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { MAIL_FRAME_SANDBOX, fill_mail_view, mail_view_src } from './mail_view'

describe('MAIL_FRAME_SANDBOX', () => {
  // The frame never shares the page's origin, whatever runs in it, in a browser and in the
  // native window alike; only its own script runs there, by the view's policy.
  it('is an opaque origin with the view\'s own script', () => {
    expect(MAIL_FRAME_SANDBOX.split(/\s+/)).toEqual(['allow-scripts'])
    expect(mail_view_src('https')).toBe('/mail-view/https/relay')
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
