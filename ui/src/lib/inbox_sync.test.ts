import { describe, expect, it } from 'vitest'
import { failures_text, inboxes_answer } from './inbox_sync'

const row = { uid: 1 }
const dead = { account_id: 'a2', email: 'zly@firma.sk', chyba: 'IMAP: server je zo siete nedostupný' }

describe('inboxes_answer', () => {
  it.each([
    ['rows and a failed account', { rows: [row], zlyhania: [dead] }, 1, 1],
    ['a bare list of rows', [row, row], 2, 0],
    ['nothing usable', null, 0, 0],
  ])('%s', (_name, answer, rows, failures) => {
    const got = inboxes_answer(answer)
    expect(got.rows).toHaveLength(rows)
    expect(got.zlyhania).toHaveLength(failures)
  })
})

describe('failures_text', () => {
  it.each([
    [[], ''],
    [[dead], 'Účet sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný'],
    [[dead, { ...dead, email: 'iny@firma.sk' }],
      'Účty sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný; iny@firma.sk: IMAP: server je zo siete nedostupný'],
  ])('%j', (failures, text) => expect(failures_text(failures)).toBe(text))
})
