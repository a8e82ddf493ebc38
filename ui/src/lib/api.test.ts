// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest'
import { api, type Api } from './api'
import { set_bridge, type Bridge } from './bridge'
import { demo_switch_off } from './demo'

let calls: [string, Record<string, unknown>][] = []
let fail = false
const recorder: Bridge = {
  invoke: async (cmd, args) => {
    calls.push([cmd, args])
    if (fail) throw 'chyba jadra'
    return cmd === 'ukazka_spustenie' ? [true, 'citanie'] : null
  },
  listen: () => () => {},
}

beforeEach(() => {
  calls = []
  fail = false
  set_bridge(recorder)
  demo_switch_off()
})

describe('api sends each call under its keys with its defaults', () => {
  const f = { od: null, slova: [], od_datumu: null, do_datumu: null, neprecitane: false, s_prilohou: false, vysvetlenie: '' }
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['aiRun', () => api.aiRun('zhrnutie', 'text'), 'ai_run', { task: 'zhrnutie', text: 'text', extra: '', lang: 'sk', styl: null }],
    ['doplnitNazvyPriloh', () => api.doplnitNazvyPriloh(), 'doplnit_nazvy_priloh', { limit: 60 }],
    ['hladajNaServeri', () => api.hladajNaServeri(f), 'hladaj_na_serveri', { filter: f, ucet: null }],
    ['kabrixPolozka', () => api.kabrixPolozka('tiket', 7), 'kabrix_polozka', { typ: 'tiket', id: 7, partner: 0 }],
    ['syncFolder', () => api.syncFolder('a', 'INBOX'), 'sync_folder', { accountId: 'a', folder: 'INBOX', limit: 100 }],
    ['cachedHeaders', () => api.cachedHeaders('a', 'X', 300), 'cached_headers', { accountId: 'a', folder: 'X', limit: 300 }],
    ['loadOlder', () => api.loadOlder('a', 'X', 300), 'load_older', { accountId: 'a', folder: 'X', limit: 300 }],
    ['cachedHeaders after a row', () => api.cachedHeaders('a', 'X', 200, { date: '2024-03-01T08:00:00+00:00', uid: 7 }), 'cached_headers',
      { accountId: 'a', folder: 'X', limit: 200, afterDate: '2024-03-01T08:00:00+00:00', afterUid: 7 }],
    ['loadOlder after a row', () => api.loadOlder('a', 'X', 200, { date: '', uid: 3 }), 'load_older',
      { accountId: 'a', folder: 'X', limit: 200, afterDate: '', afterUid: 3 }],
    ['cachedPage above a row', () => api.cachedPage('a', 'X', 200, { before: { date: '2024-03-01T08:00:00+00:00', uid: 7 } }), 'cached_headers',
      { accountId: 'a', folder: 'X', limit: 200, beforeDate: '2024-03-01T08:00:00+00:00', beforeUid: 7 }],
    ['cachedPage below a row', () => api.cachedPage('a', 'X', 200, { after: { date: '', uid: 3 } }), 'cached_headers',
      { accountId: 'a', folder: 'X', limit: 200, afterDate: '', afterUid: 3 }],
    ['cachedPage the oldest', () => api.cachedPage('a', 'X', 200, { oldest: true }), 'cached_headers', { accountId: 'a', folder: 'X', limit: 200, oldest: true }],
    ['cachedThreadPage', () => api.cachedThreadPage('a', 'X', 60), 'cached_headers', { accountId: 'a', folder: 'X', limit: 60, threads: true }],
    ['cachedThreadPage below a row', () => api.cachedThreadPage('a', 'X', 200, { after: { date: '', uid: 3 } }), 'cached_headers',
      { accountId: 'a', folder: 'X', limit: 200, threads: true, afterDate: '', afterUid: 3 }],
    ['cachedCount', () => api.cachedCount('a', 'X'), 'cached_count', { accountId: 'a', folder: 'X' }],
    ['threadMembers', () => api.threadMembers('a', 'X', 't1'), 'thread_members', { accountId: 'a', folder: 'X', threadId: 't1' }],
    ['syncAllInboxes', () => api.syncAllInboxes(), 'sync_all_inboxes', { limit: 100 }],
    ['cachedAll', () => api.cachedAll(300, true), 'cached_all', { limit: 300, flaggedOnly: true }],
    ['searchContacts', () => api.searchContacts('ja'), 'search_contacts', { q: 'ja', limit: 8, vsetky: false }],
    ['contactsCounts', () => api.contactsCounts(), 'contacts_counts', {}],
    ['davAdd', () => api.davAdd({ name: 'D' }), 'dav_add', { input: { name: 'D' } }],
    ['davToggle', () => api.davToggle('dav-1', 'caldav', 'https://h/c/', false), 'dav_toggle',
      { id: 'dav-1', kind: 'caldav', href: 'https://h/c/', enabled: false }],
    ['davRemove', () => api.davRemove('dav-1'), 'dav_remove', { id: 'dav-1' }],
    ['davSyncContacts', () => api.davSyncContacts('dav-1'), 'dav_sync_contacts', { id: 'dav-1' }],
    ['davEvents', () => api.davEvents('2024-03-01', '2024-03-31'), 'dav_events', { from: '2024-03-01', to: '2024-03-31' }],
    ['kabrixImportUcty', () => api.kabrixImportUcty(), 'kabrix_import_ucty', { iba: [] }],
    ['kabrixZariadenieZrusit', () => api.kabrixZariadenieZrusit(3), 'kabrix_zariadenie_zrusit', { id: 3, vymazatUcty: false }],
    ['kabrixKalendar', () => api.kabrixKalendar('2026-01-01', '2026-02-01'), 'kabrix_kalendar', { od: '2026-01-01', do: '2026-02-01' }],
    ['emptyFolder', () => api.emptyFolder('a', 'Kos', true), 'empty_folder', { accountId: 'a', folder: 'Kos', permanent: true, trash: null }],
    ['emptyFolderTrash', () => api.emptyFolder('a', 'INBOX', false, 'Kos'), 'empty_folder', { accountId: 'a', folder: 'INBOX', permanent: false, trash: 'Kos' }],
    ['setSeen', () => api.setSeen('a', 'INBOX', 4, false), 'set_seen', { accountId: 'a', folder: 'INBOX', uid: 4, seen: false }],
    ['setFlagged', () => api.setFlagged('a', 'INBOX', 4, true), 'set_flagged', { accountId: 'a', folder: 'INBOX', uid: 4, flagged: true }],
    ['moveMessage', () => api.moveMessage('a', 'INBOX', 4, 'Archiv'), 'move_message', { accountId: 'a', folder: 'INBOX', uid: 4, target: 'Archiv' }],
    ['snoozeWake', () => api.snoozeWake('j@x', '<m>'), 'snooze_wake', { account: 'j@x', messageId: '<m>' }],
    ['getProfile', () => api.getProfile(), 'get_profile', {}],
    ['zabezpeceniePrehlad', () => api.zabezpeceniePrehlad(), 'zabezpecenie_prehlad', {}],
    ['bulk', () => api.bulk([{ account_id: 'a', folder: 'INBOX', uid: 1 }], 'seen', {}), 'bulk',
      { refs: [{ account_id: 'a', folder: 'INBOX', uid: 1 }], action: 'seen', targets: {} }],
  ]
  it.each(cases)('%s', async (_n, call, cmd, args) => {
    await call()
    expect(calls).toEqual([[cmd, args]])
  })
})

// The names of the calls whose answer is left as `unknown`: the type check of this file (part of
// the build) fails on the assignment below and names each one.
type Answer<F> = F extends (...args: never[]) => Promise<infer R> ? R : never
type Undeclared = { [K in keyof Api]: unknown extends Answer<Api[K]> ? K : never }[keyof Api]

it('every call declares what its command answers', () => {
  const undeclared: [Undeclared] extends [never] ? 'none' : Undeclared = 'none'
  expect(undeclared).toBe('none')
})

it('a failing command rejects with its text unchanged', async () => {
  fail = true
  await expect(api.listFolders('x')).rejects.toBe('chyba jadra')
})

it('haptika swallows its failure', async () => {
  fail = true
  await expect(api.haptika(0)).resolves.toBeUndefined()
})

it('ukazkaSpustenie answers the pair, and false with an empty scene when the call fails', async () => {
  expect(await api.ukazkaSpustenie()).toEqual([true, 'citanie'])
  fail = true
  expect(await api.ukazkaSpustenie()).toEqual([false, ''])
})
