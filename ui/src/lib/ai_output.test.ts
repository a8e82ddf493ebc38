import { expect, it } from 'vitest'
import { ai_footer, split_links, type AiAnswer } from './ai_output'

it('links are cut out at their earliest occurrence, in text order', () => {
  const a = { url: 'https://a.sk/x', host: 'a.sk', v_emaile: true }
  const b = { url: 'https://zly.example', host: 'zly.example', v_emaile: false }
  expect(split_links('Pozri https://zly.example a https://a.sk/x, potom https://a.sk/x.', [a, b])).toEqual([
    { text: 'Pozri ' }, { link: b }, { text: ' a ' }, { link: a }, { text: ', potom ' }, { link: a }, { text: '.' },
  ])
  expect(split_links('bez odkazov', [a])).toEqual([{ text: 'bez odkazov' }])
})

it.each([
  [{ text: '', poskytovatel: 'apple' }, 'Apple Intelligence v zariadení · AI nič neodošle ani neotvorí, je to len návrh'],
  [{ text: '', model: 'm1', mimo_zariadenia: true }, 'Ollama mimo zariadenia (m1) · Iné · AI nič neodošle ani neotvorí, je to len návrh'],
  [{ text: '', model: 'm1' }, 'Ollama v zariadení (m1) · Iné · AI nič neodošle ani neotvorí, je to len návrh'],
] as [AiAnswer, string][])('footer %#', (v, want) => {
  const others = v.poskytovatel ? [] : [{ druh: 'orezane', popis: 'Iné' }]
  expect(ai_footer(v, others)).toBe(want)
})
