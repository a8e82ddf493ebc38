import { expect, it } from 'vitest'
import { PROTECTION_KINDS, ai_footer, split_links, type AiAnswer } from './ai_output'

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

it('a passage the back end left out is its own marked part, and its finding goes to the protection box', () => {
  const a = { url: 'https://a.sk', host: 'a.sk', v_emaile: true }
  expect(split_links('Ahoj [vynechaný text z inej pošty]. Pozri https://a.sk', [a])).toEqual([
    { text: 'Ahoj ' }, { left_out: '[vynechaný text z inej pošty]' }, { text: '. Pozri ' }, { link: a },
  ])
  expect(PROTECTION_KINDS.has('cudzi_text')).toBe(true)
  expect(PROTECTION_KINDS.has('z_pokynu')).toBe(true)
})
