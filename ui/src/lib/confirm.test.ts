import { expect, it } from 'vitest'
import { answer_confirmation, ask_confirmation, cancel_label, confirmation_open } from './confirm'

it('a second question answers the first one false', async () => {
  const first = ask_confirmation({ nadpis: 'A', ano: 'Áno' })
  const second = ask_confirmation({ nadpis: 'B', ano: 'Áno' })
  expect(await first).toBe(false)
  expect(confirmation_open()?.nadpis).toBe('B')
  answer_confirmation(true)
  expect(await second).toBe(true)
  expect(confirmation_open()).toBeNull()
})

it('the cancel label defaults to "Zrušiť" and the empty text hides it', () => {
  expect(cancel_label({ nadpis: '', ano: '' })).toBe('Zrušiť')
  expect(cancel_label({ nadpis: '', ano: '', nie: '' })).toBe('')
  expect(cancel_label({ nadpis: '', ano: '', nie: 'Nie' })).toBe('Nie')
})
