// @vitest-environment jsdom
import { readFileSync } from 'node:fs'
import { beforeEach, describe, expect, it } from 'vitest'
import { api } from './api'
import { CallError, set_bridge, type Bridge } from './bridge'
import { demo_is_on, demo_switch_off, demo_switch_on, SNOOZED_GONE } from './demo'
import type { MessageSummary } from './types'

let calls: string[] = []
const backend: Bridge = {
  invoke: async (cmd) => {
    calls.push(cmd)
    if (cmd === 'get_profile') return { version: 1 }
    if (cmd === 'add_account') return { id: 'real' }
    if (cmd === 'ukazka_spustenie') throw 'nedostupné'
    return null
  },
  listen: () => () => {},
}

beforeEach(() => {
  calls = []
  set_bridge(backend)
  demo_switch_on()
})

// The back end's sentence of a row of its catalogue, "what happened — what to do": the sample
// refuses as the back end would, so the window decides on it the same way.
const DEF = readFileSync(`${import.meta.dirname}/../../../core/base/error_kinds.def`, 'utf8')
function row_text(id: string): string {
  const row = new RegExp(`TARVION_ERROR_KIND\\(\\w+, "${id}", "([^"]*)",\\s*"([^"]*)"\\)`).exec(DEF)
  return row ? `${row[1]} — ${row[2]}` : `no row ${id}`
}

const byDateDesc = (rows: MessageSummary[]) =>
  rows.every((r, i) => i === 0 || rows[i - 1].date >= r.date)

describe('demonstration mode', () => {
  it('switches by the local-storage flag', () => {
    expect(localStorage.getItem('tarvion.ukazka')).toBe('1')
    demo_switch_off()
    expect(demo_is_on()).toBe(false)
    localStorage.setItem('tarvion.ukazka', 'true')
    expect(demo_is_on()).toBe(false)
  })

  it('serves two accounts and the folder table with counts', async () => {
    const accounts = await api.listAccounts()
    expect(accounts.map((a) => [a.id, a.color])).toEqual([['ukazka-praca', '#1F3A6B'], ['ukazka-osobny', '#B5651D']])
    expect(accounts[1].name).toBe('Osobný')
    const { folders, offline } = await api.listFolders('ukazka-praca')
    expect(offline).toBeNull()
    expect(folders.map((f) => [f.name, f.role, f.unread, f.total])).toEqual([
      ['INBOX', 'INBOX', 2, 6], ['Odoslane', 'Sent', 0, 2], ['Koncepty', 'Drafts', 0, 0],
      ['Archiv', 'Archive', 0, 1], ['Spam', 'Junk', 0, 0], ['Kos', 'Trash', 0, 0],
    ])
    expect(calls).toEqual([])
  })

  it('answers a folder page by page below the last row, as the back end does', async () => {
    const whole = await api.cachedHeaders('ukazka-praca', 'INBOX')
    expect(whole.length).toBeGreaterThan(2)
    const walked = []
    let page = await api.cachedHeaders('ukazka-praca', 'INBOX', 2)
    while (page.length > 0) {
      walked.push(...page)
      const last = page[page.length - 1]
      page = await api.loadOlder('ukazka-praca', 'INBOX', 2, { date: last.date, uid: last.uid })
    }
    expect(walked.map((m) => m.uid)).toEqual(whole.map((m) => m.uid))
  })

  it('derives the sample fields', async () => {
    const rows = await api.cachedHeaders('ukazka-praca', 'INBOX')
    const logo = rows[0]
    expect(logo.uid).toBe(101)
    expect(logo.size).toBe(4000 + 840 * 1024 + 312 * 1024)
    expect(logo.has_attachments).toBe(true)
    expect(logo.message_id).toMatch(/^<ukazka-101@.+>$/)
    expect(logo.thread_id).toMatch(/^<vlakno-logo@.+>$/)
    expect(logo.snippet.length).toBeLessThanOrEqual(140)
    expect(logo.snippet).not.toMatch(/[<>]|\s\s/)
    expect(byDateDesc(rows)).toBe(true)
  })

  it('cached_all with flaggedOnly answers flagged mail of every folder as one list', async () => {
    const flagged = await api.cachedAll(null, true)
    expect(flagged.map((m) => m.uid)).toEqual([101, 104])
    await api.bulk([{ account_id: 'ukazka-praca', folder: 'Archiv', uid: 112 }], 'flag', {})
    const again = await api.cachedAll(null, true)
    expect(again.map((m) => m.uid)).toEqual([101, 104, 112])
    expect((await api.cachedAll(null, false)).length).toBe(9)
  })

  it('get_message marks seen and answers the HTML with text null; a miss rejects', async () => {
    const d = await api.getMessage('ukazka-osobny', 'INBOX', 107)
    expect(d.text).toBeNull()
    expect(d.html).toContain('font-size:15px')
    expect(d.from).toMatch(/^Zuzana Kováčová <.+>$/)
    expect((await api.cachedHeaders('ukazka-osobny', 'INBOX')).find((m) => m.uid === 107)?.seen).toBe(true)
    await expect(api.getMessage('ukazka-osobny', 'INBOX', 999)).rejects.toBe('Správa v ukážke neexistuje.')
  })

  it('trashing twice goes to "Kos" and then out of sight', async () => {
    const ref = { account_id: 'ukazka-praca', folder: 'INBOX', uid: 103 }
    expect(await api.bulk([ref], 'trash', {})).toBe(1)
    const bin = await api.cachedHeaders('ukazka-praca', 'Kos')
    expect(bin.map((m) => m.uid)).toEqual([103])
    expect(await api.bulk([{ ...ref, folder: 'Kos' }], 'trash', {})).toBe(1)
    expect(await api.cachedHeaders('ukazka-praca', 'Kos')).toEqual([])
  })

  it('bulk follows the targets map and counts only found refs', async () => {
    const n = await api.bulk(
      [{ account_id: 'ukazka-praca', folder: 'INBOX', uid: 102 }, { account_id: 'ukazka-praca', folder: 'INBOX', uid: 1 }],
      'archive',
      { 'ukazka-praca:Archive': 'Koncepty' },
    )
    expect(n).toBe(1)
    expect((await api.cachedHeaders('ukazka-praca', 'Koncepty')).map((m) => m.uid)).toEqual([102])
  })

  it('send_message appends to Odoslane with the next uid', async () => {
    await api.sendMessage('cudzi', { to: ['a@b.example', 'c@d.example'], subject: '', html: '<p>x</p>', text: 'Ahoj' })
    const sent = await api.cachedHeaders('ukazka-praca', 'Odoslane')
    expect(sent[0]).toMatchObject({ uid: 113, subject: '(bez predmetu)', snippet: 'Ahoj', size: 2000, seen: true })
    expect([sent[0].message_id, sent[0].thread_id]).toEqual(['<ukazka-113@ukazka.example>', '<vlakno-113@ukazka.example>'])
  })

  it('empty_folder moves everything to the given trash', async () => {
    expect(await api.emptyFolder('ukazka-osobny', 'INBOX', false, null)).toBe(3)
    expect((await api.cachedHeaders('ukazka-osobny', 'Kos')).length).toBe(3)
  })

  it('the AI filter searches the sample', async () => {
    const f = { od: 'ZUZKA', slova: ['fotku'], od_datumu: null, do_datumu: null, neprecitane: true, s_prilohou: true, vysvetlenie: '' }
    const [rows, note] = await api.hladajFiltrom(f)
    expect(rows.map((m) => m.uid)).toEqual([107])
    expect(note).toBe('')
  })

  it('answers the refusals with their texts', async () => {
    await expect(api.sendLater('ukazka-praca', {}, null, 'x')).rejects.toBe('V ukážke sa správy neplánujú — pridaj vlastný účet.')
    await expect(api.saveAttachment('ukazka-praca', 'INBOX', 101, 0)).rejects.toBe('Prílohy v ukážke sú len na ukážku — pridaj vlastný účet.')
    await expect(api.deleteAccount('ukazka-praca')).rejects.toBe('Ukážkové účty sa nedajú meniť. Ukážku ukončíš pruhom hore.')
    await expect(api.syncNow()).rejects.toBe('Synchronizácia profilu sa v ukážke nespúšťa.')
    expect(await api.contactsCounts()).toEqual({ zdroje: { ukazka: 5 }, google_dovod: '' })
    expect(await api.davEvents('a', 'b')).toEqual([[], []])
    expect(calls).toEqual([])
  })

  it('the outbox is empty in the sample: cancelling finds no entry, sending now refuses, neither reaches the back end', async () => {
    expect(await api.outboxList()).toEqual([])
    expect(await api.outboxCancel(7)).toBeNull()
    const gone = new CallError(row_text('fronta_bez_spravy'), 'nenajdene', 'fronta_bez_spravy')
    for (const refused of [api.outboxSendNow(7), api.outboxMessage(7), api.outboxKeepSent(7)])
      await expect(refused).rejects.toEqual(gone)
    expect(calls).toEqual([])
  })

  it('the settings window: the rule passes find nothing, the other settings commands reach the back end', async () => {
    expect(await api.rulesApplyNow()).toBe(0)
    expect(await api.spamUplatnitTeraz()).toBe(0)
    expect(await api.syncStatus()).toBeNull()
    expect(calls).toEqual([])
    await api.predvolenyMailStav()
    await api.zabezpeceniePrehlad()
    await api.aiStatus()
    await api.davAdd({})
    expect(calls).toEqual(['predvoleny_mail_stav', 'zabezpecenie_prehlad', 'ai_status', 'dav_add'])
  })

  it('search_contacts filters and limits', async () => {
    expect((await api.searchContacts('')).length).toBe(5)
    expect((await api.searchContacts('ŠIM')).map((c) => c.id)).toEqual(['ukazka-k1'])
    expect((await api.searchContacts('', 2)).length).toBe(2)
  })

  it('snooze hides the message and answers the real profile', async () => {
    expect(await api.snooze('ukazka-praca', 'INBOX', 101, '2030-01-01T00:00:00Z')).toEqual({ version: 1 })
    expect(calls).toEqual(['get_profile'])
    expect((await api.cachedHeaders('ukazka-praca', 'INBOX')).some((m) => m.uid === 101)).toBe(false)
  })

  it('snooze_wake brings a snoozed message back to its folder; an unknown one is an error', async () => {
    const id = (await api.cachedHeaders('ukazka-praca', 'INBOX')).find((m) => m.uid === 101)!.message_id
    await api.snooze('ukazka-praca', 'INBOX', 101, '2030-01-01T00:00:00Z')
    await expect(api.snoozeWake('ukazka-praca', '<x@y>')).rejects.toBe(SNOOZED_GONE)
    await expect(api.snoozeWake('ukazka-osobny', id)).rejects.toBe(SNOOZED_GONE)
    expect(await api.snoozeWake('ukazka-praca', id)).toEqual({ version: 1 })
    expect((await api.cachedHeaders('ukazka-praca', 'INBOX')).some((m) => m.uid === 101)).toBe(true)
    await expect(api.snoozeWake('ukazka-praca', id)).rejects.toBe(SNOOZED_GONE)
  })

  it('keeps profile changes in memory and never writes the real settings', async () => {
    const changed = { version: 1, appearance: { skin: 'classic' } } as unknown as Parameters<typeof api.setProfile>[0]
    expect(await api.setProfile(changed, ['appearance'])).toEqual(changed)
    expect(await api.getProfile()).toEqual(changed)
    expect(await api.snooze('ukazka-praca', 'INBOX', 101, '2030-01-01T00:00:00Z')).toEqual(changed)
    expect(calls).toEqual([])
    demo_switch_off()
    demo_switch_on()
    expect(await api.getProfile()).toEqual({ version: 1 })
    expect(calls).toEqual(['get_profile'])
  })

  it('other commands reach the back end', async () => {
    await api.getProfile()
    await api.kabrixStav()
    expect(calls).toEqual(['get_profile', 'kabrix_stav'])
  })

  it('add_account switches the mode off and still reaches the back end', async () => {
    expect(await api.addAccount({ email: 'x@y' })).toEqual({ id: 'real' })
    expect(demo_is_on()).toBe(false)
    expect(calls).toEqual(['add_account'])
  })

  it('switching on again starts from the same sample', async () => {
    await api.bulk([{ account_id: 'ukazka-praca', folder: 'INBOX', uid: 101 }], 'delete', {})
    demo_switch_on()
    expect((await api.cachedHeaders('ukazka-praca', 'INBOX')).length).toBe(6)
  })

  it('ukazkaSpustenie bypasses the sample and a failing bridge leaves the mode as it was', async () => {
    expect(await api.ukazkaSpustenie()).toEqual([false, ''])
    expect(calls).toEqual(['ukazka_spustenie'])
    expect(demo_is_on()).toBe(true)
  })
})
