import { describe, expect, it } from 'vitest'
import { failures_text } from './inbox_sync'

const dead = { account_id: 'a2', email: 'zly@firma.sk', chyba: 'IMAP: server je zo siete nedostupný' }

describe('failures_text', () => {
  it.each([
    [[], ''],
    [[dead], 'Účet sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný'],
    [[dead, { ...dead, email: 'iny@firma.sk' }],
      'Účty sa nepodarilo synchronizovať — zly@firma.sk: IMAP: server je zo siete nedostupný; iny@firma.sk: IMAP: server je zo siete nedostupný'],
  ])('%j', (failures, text) => expect(failures_text(failures)).toBe(text))
})
