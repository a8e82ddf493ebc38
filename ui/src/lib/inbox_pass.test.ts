import { describe, expect, it } from 'vitest'
import { summary } from '../composables/fake_bridge'
import { PASS_GONE_MS, PassGone, apply_inbox_pass, read_inbox_pass } from './inbox_pass'

const rows = [
  summary(3),
  summary(2),
  summary(2, { account_id: 'a2' }),
  summary(1, { folder: 'Archív' }),
]
const uids = (list: { account_id: string; folder: string; uid: number }[]) => list.map((m) => `${m.account_id}|${m.folder}|${m.uid}`)

describe('the new-mail pass applied to the list', () => {
  it('takes out its account inbox rows, shows the flags it set, and leaves the rest', () => {
    const pass = read_inbox_pass({ account_id: 'a1', folder: 'INBOX', odstranene: [3, 1], zmenene: [summary(2, { flagged: true })] })
    expect(pass).not.toBeNull()
    const out = apply_inbox_pass(rows, pass!)
    expect(uids(out)).toEqual(['a1|INBOX|2', 'a2|INBOX|2', 'a1|Archív|1'])
    expect(out[0].flagged).toBe(true)
    expect(out[1]).toBe(rows[2])
  })

  it('keeps the same list when it touched none of its rows', () => {
    const pass = read_inbox_pass({ account_id: 'a9', folder: 'INBOX', odstranene: [3], zmenene: [] })
    expect(apply_inbox_pass(rows, pass!)).toBe(rows)
  })

  it.each([null, 7, {}, { account_id: 'a1', folder: 'INBOX', odstranene: 'x', zmenene: [] }])('refuses %j', (p) => {
    expect(read_inbox_pass(p)).toBeNull()
  })

  it('keeps what it took away out of a list answered after the event, for a while', () => {
    const gone = new PassGone()
    gone.add(read_inbox_pass({ account_id: 'a1', folder: 'INBOX', odstranene: [3], zmenene: [] })!, 1000)
    expect(uids(gone.filter(rows, 1500))).toEqual(['a1|INBOX|2', 'a2|INBOX|2', 'a1|Archív|1'])
    const without = rows.slice(1)
    expect(gone.filter(without, 1500)).toBe(without)
    expect(gone.filter(rows, 1000 + PASS_GONE_MS)).toBe(rows)
  })
})
