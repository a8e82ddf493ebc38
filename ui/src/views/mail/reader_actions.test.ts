import { beforeEach, describe, expect, it } from 'vitest'
import { answer_confirmation, confirmation_open } from '../../lib/confirm'
import { delete_count_text } from '../../lib/reader'
import type { ListRow, Profile } from '../../lib/types'
import { deferred, install_fake_bridge, settle, summary, type FakeBridge } from '../../composables/fake_bridge'
import { useReaderActions } from './reader_actions'

let fake: FakeBridge
let log: string[]
let moveDone: ReturnType<typeof deferred<void>>
let picked: number

beforeEach(() => {
  log = []
  picked = 0
  moveDone = deferred<void>()
  fake = install_fake_bridge({
    set_profile: (args) => (log.push('set_profile'), args.profile),
    spam_uplatnit_teraz: () => (log.push('spam_uplatnit_teraz'), 3),
    snooze: { snoozed: true },
  })
})

function reader(row: ListRow = summary(1, { from_email: 'zly@spam.sk' })) {
  return useReaderActions({
    row: () => row,
    profile: () => ({ spam: {} }) as unknown as Profile,
    selectionSize: () => picked,
    sender: () => row.from_email,
    toast: (t) => log.push(`toast ${t}`),
    profileChanged: () => log.push('profile'),
    snoozed: (r) => log.push(`snoozed ${r.uid}`),
    bulk: (a) => (log.push(`bulk ${a}`), a === 'junk' ? moveDone.promise : Promise.resolve()),
    reopen: () => log.push('reopen'),
    newId: () => 'r1',
  })
}

async function answer(yes: boolean) {
  await settle()
  const req = confirmation_open()
  answer_confirmation(yes)
  return req
}

describe('spam rules from the reader', () => {
  it('"Do spamu aj budúce" stores the rule, waits for the move to Junk, then applies the rules', async () => {
    const run = reader().spamForever('zly@spam.sk')
    expect((await answer(true))?.ano).toBe('Do spamu aj budúce')
    await settle()
    expect(log).toEqual(['set_profile', 'profile', 'bulk junk'])
    moveDone.resolve()
    await run
    expect(log.slice(3)).toEqual(['spam_uplatnit_teraz', 'toast Do spamu presunuté aj ďalšie: 3', 'reopen'])
    const rule = (fake.calls[0][1].profile as { spam: { pravidla: { druh: string; hodnota: string }[] } }).spam.pravidla[0]
    expect(rule).toMatchObject({ druh: 'blok', hodnota: 'zly@spam.sk' })
  })

  it('a refused question or a failed save moves nothing', async () => {
    let run = reader().spamForever('@spam.sk')
    await answer(false)
    await run
    expect(log).toEqual([])
    fake.answers.set_profile = new Error('Profil sa nedá uložiť.')
    run = reader().spamForever('@spam.sk')
    await answer(true)
    await run
    expect(log).toEqual(['toast Profil sa nedá uložiť.'])
  })

  it('nothing more moved: no toast and no reload', async () => {
    fake.answers.spam_uplatnit_teraz = 0
    moveDone.resolve()
    const run = reader().spamForever('zly@spam.sk')
    await answer(true)
    await run
    expect(log).toEqual(['set_profile', 'profile', 'bulk junk'])
  })

  it('"Nie je spam a vždy povoliť" stores an allow rule for the sender and moves to the inbox', async () => {
    await reader().notSpamAllow()
    expect(log).toEqual(['set_profile', 'profile', 'bulk inbox'])
    expect(JSON.stringify(fake.calls[0][1])).toContain('"druh":"povol"')
  })
})

describe('deleting and snoozing from the reader', () => {
  it.each([
    [0, 1, 1],
    [0, 3, 3],
    [4, 1, 4],
  ])('with %i picked and a thread of %i, the question counts %i', async (sel, thread, n) => {
    picked = sel
    const row: ListRow = { ...summary(1), thr: Array.from({ length: thread }, (_, i) => summary(i + 1)) }
    const run = reader(row).deleteForever()
    const req = await answer(true)
    await run
    expect(req?.nebezpecne).toBe(true)
    expect(req?.text).toBe(delete_count_text(n))
    expect(log).toEqual(['bulk delete'])
  })

  it('a time in the past is refused; a future one snoozes, and the row leaves the list', async () => {
    const r = reader()
    await r.snoozeTo(new Date(Date.now() - 1000))
    expect(log).toEqual(['toast Čas musí byť v budúcnosti'])
    expect(fake.names()).toEqual([])
    await r.snoozeTo(new Date(Date.now() + 3600000))
    expect(log.slice(1, 3)).toEqual(['profile', 'snoozed 1'])
    expect(log[3]).toMatch(/^toast Odložené na /)
    expect(fake.calls[0][1]).toMatchObject({ accountId: 'a1', folder: 'INBOX', uid: 1 })
  })
})
