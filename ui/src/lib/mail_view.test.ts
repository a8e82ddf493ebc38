// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { MAIL_FRAME_SANDBOX, fill_mail_view, stale_view, type RemoteState } from './mail_view'

describe('MAIL_FRAME_SANDBOX', () => {
  it('keeps the page\'s origin and lets no script run, in a browser and in the native window alike', () => {
    expect(MAIL_FRAME_SANDBOX.split(/\s+/)).toEqual(['allow-same-origin'])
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
    expect([...p.childNodes].map((n) => n.nodeType)).toEqual([Node.TEXT_NODE])
    expect(p.textContent).toBe(word + word + 'y')
  })
})
