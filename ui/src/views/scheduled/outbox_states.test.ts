import { expect, it } from 'vitest'
import { needs_attention, outbox_state } from './outbox_states'
import type { OutboxListRow } from '../../lib/types'

const row = (status: string, error = '', pokusy = 0): OutboxListRow => ({ id: 1, account_id: 'a', to: [], subject: '', send_at: 'T', status, error, pokusy })
const when = (t: string) => `<${t}>`

it.each([
  ['caka', '', '', 'odošle sa <T>', ['send_now', 'edit', 'drop']],
  ['chyba', 'SMTP: 451', '', 'Zlyhalo (2. pokus): SMTP: 451 · ďalší pokus <T>', ['send_now', 'edit', 'drop']],
  ['odosiela sa', '', 'Odosiela sa', 'Správa sa práve odovzdáva serveru.', []],
  ['odoslané', 'Správa bola odoslaná, ale jej kópia sa neuložila — x', 'Odoslané', 'Správa bola odoslaná, ale jej kópia sa neuložila — x · ďalší pokus o kópiu <T>', ['copy_again']],
  ['možno odoslaná', 'SMTP: odpoveď servera na odovzdanú správu neprišla, správa možno odišla (spojenie sa prerušilo)', 'Možno odoslaná',
    'SMTP: odpoveď servera na odovzdanú správu neprišla, správa možno odišla (spojenie sa prerušilo). Sama sa znova neodošle: over u adresáta, či prišla, a rozhodni.',
    ['send_anyway', 'keep_sent', 'discard']],
  ['odmietnutá', 'SMTP: správu nedostal nikto: server odmietol adresáta „x@y.sk“ (550)', 'Odmietnutá',
    'Server správu odmietol, sama sa znova neodošle: SMTP: správu nedostal nikto: server odmietol adresáta „x@y.sk“ (550)', ['send_again', 'edit', 'drop']],
])('state %s reads "%s"', (status, error, label, detail, actions) => {
  const v = outbox_state(row(status, error, 2), when)
  expect(v.label).toBe(label)
  expect(v.detail).toBe(detail)
  expect(v.actions).toEqual(actions)
})

it('the sidebar marks failed, unknown, refused and copy-pending entries, not waiting or sending ones', () => {
  expect(needs_attention([row('caka'), row('odosiela sa')])).toBe(false)
  for (const s of ['chyba', 'možno odoslaná', 'odmietnutá', 'odoslané']) expect(needs_attention([row('caka'), row(s)])).toBe(true)
})
