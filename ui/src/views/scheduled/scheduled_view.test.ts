import { expect, it } from 'vitest'
import { sent_later_toast } from './scheduled_view'

const COPY = 'Správa bola odoslaná, ale jej kópia sa neuložila — kópia v priečinku „Sent“: Permission denied'

it.each([
  [{ ok: true, subject: 'Pozdrav' }, 'Odoslané: Pozdrav'],
  [{ ok: false, subject: 'Pozdrav', error: 'SMTP: 550 no' }, 'Odoslanie zlyhalo: SMTP: 550 no'],
  [{ ok: true, subject: 'Pozdrav', kopia_chyba: COPY }, `„Pozdrav“: ${COPY}`],
  [{ ok: true, subject: '', kopia_chyba: COPY }, COPY],
  [null, 'Odoslanie zlyhalo: '],
  [{ ok: false, subject: 'Pozdrav', error: 'SMTP: odpoveď servera na odovzdanú správu neprišla, správa možno odišla (x)', mozno_odoslana: true },
    'Možno odoslaná „Pozdrav“: SMTP: odpoveď servera na odovzdanú správu neprišla, správa možno odišla (x). Rozhodni v Naplánovaných.'],
])('%j → %s', (payload, text) => {
  expect(sent_later_toast(payload)).toBe(text)
})
