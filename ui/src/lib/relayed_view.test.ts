// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { hovered_link } from './link_guard'
import { relayed_copy, told_link, watch_relayed } from './relayed_view'

describe('relayed_copy', () => {
  it('numbers the links of the cleaned copy in order, and only them', () => {
    const copy = relayed_copy(
      '<div data-tarvion-link="0"><a href="https://a.example/">A</a></div><a name="x">x</a><map name="m"><area href="https://b.example/"></map><img usemap="#m" src="data:,">',
      'none',
    )
    expect(copy.links.map((l) => l.getAttribute('data-tarvion-link'))).toEqual(copy.links.map((_, i) => String(i)))
    const back = new DOMParser().parseFromString(copy.html, 'text/html')
    // What the view gets carries exactly the numbers the page reads its links by.
    expect([...back.querySelectorAll('[data-tarvion-link]')].map((l) => l.getAttribute('href'))).toEqual(
      copy.links.map((l) => l.getAttribute('href')),
    )
    expect(back.querySelector('div[data-tarvion-link]')).toBeNull()
    expect(copy.links.map((l) => l.getAttribute('href'))).toContain('https://b.example/')
    expect(back.head.querySelector('style[data-tarvion]')).not.toBeNull()
    expect(back.querySelector('base')).toBeNull()
  })
})

describe('told_link', () => {
  const { links } = relayed_copy('<a href="https://a.example/">A</a><a href="https://b.example/">B</a>', 'none')
  it.each<[string, unknown, number | null]>([
    ['the link with its address and text', { link: 1, href: 'https://b.example/', text: 'B' }, 1],
    ['another address than the copy\'s', { link: 1, href: 'https://zly.example/', text: 'B' }, null],
    ['another text than the copy\'s', { link: 0, href: 'https://a.example/', text: 'B' }, null],
    ['a number past the links', { link: 2, href: 'https://a.example/', text: 'A' }, null],
    ['no link', { link: -1 }, null],
    ['a number that is no index', { link: '0', href: 'https://a.example/', text: 'A' }, null],
    ['nothing', null, null],
  ])('%s', (_what, told, index) => {
    expect(told_link(links, told)).toBe(index === null ? null : links[index])
  })
})

describe('watch_relayed', () => {
  let stop = () => {}
  afterEach(() => stop())
  it('hears only its own views\' windows', () => {
    const frame = document.createElement('iframe')
    document.body.append(frame)
    const { links } = relayed_copy('<a href="https://a.example/">A</a>', 'none')
    stop = watch_relayed(frame, () => links)
    const over = { over: { link: 0, href: 'https://a.example/', text: 'A' } }
    window.dispatchEvent(new MessageEvent('message', { data: over, source: window }))
    expect(hovered_link.get()).toBeNull()
    window.dispatchEvent(new MessageEvent('message', { data: { height: 321 }, source: window }))
    expect(frame.style.height).toBe('')
    window.dispatchEvent(new MessageEvent('message', { data: over, source: frame.contentWindow }))
    expect(hovered_link.get()?.href).toBe('https://a.example/')
    window.dispatchEvent(new MessageEvent('message', { data: { height: 321.5 }, source: frame.contentWindow }))
    expect(frame.style.height).toBe('322px')
  })
})
