import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { start_background, type BackgroundApi, type BackgroundDeps } from './timers'
import { new_notif_view } from '../lib/kabrix_notif'
import { RELOAD_KEY } from '../lib/background'
import type { DesktopNote } from '../lib/new_mail'
import type { MessageSummary, Profile } from '../lib/types'

const msg = (uid: number, seen = false) =>
  ({ account_id: 'a1', folder: 'INBOX', uid, subject: `Predmet ${uid}`, from_name: `Odosielateľ ${uid}`, from_email: `o${uid}@x.sk`, seen }) as MessageSummary

function fakeApi(over: Partial<Record<keyof BackgroundApi, (...a: never[]) => Promise<unknown>>> = {}) {
  const base = {
    appVersion: vi.fn(async () => '0.20.7'),
    reloadFresh: vi.fn(async () => null),
    syncStatus: vi.fn(async () => null),
    syncNow: vi.fn(async () => 'rovnaké'),
    kabrixImportKontakty: vi.fn(async () => ({})),
    kabrixImportPodpisy: vi.fn(async () => ({})),
    doplnitNazvyPriloh: vi.fn(async () => 0),
    syncAllInboxes: vi.fn(async () => ({ rows: [] as MessageSummary[], zlyhania: [] })),
    kabrixNotifikacie: vi.fn(async () => []),
    mailtoCakajuce: vi.fn(async () => [] as string[]),
  }
  return Object.assign(base, over) as typeof base
}

class Session {
  map = new Map<string, string>()
  getItem(k: string) {
    return this.map.get(k) ?? null
  }
  setItem(k: string, v: string) {
    this.map.set(k, v)
  }
}

function setup(api = fakeApi(), profile: Profile | null = { kabrix: { url: 'https://api.kabrix.test' } }, session = new Session(), more: Partial<BackgroundDeps> = {}) {
  const target = new EventTarget()
  const notes: DesktopNote[][] = []
  const toasts: string[] = []
  const opened: string[] = []
  const events = new Map<string, () => void>()
  const deps: BackgroundDeps = {
    api: api as unknown as BackgroundApi,
    session,
    target,
    profile: () => profile,
    setProfile: (p) => (profile = p),
    hasAccounts: () => true,
    syncing: () => false,
    got: () => {},
    asking: async (p) => ({ got: await p, at: 0 }),
    reload: vi.fn(async () => {}),
    toast: (t) => toasts.push(t),
    notify: async (n) => (notes.push(n), true),
    notifView: new_notif_view(),
    mailto: (m) => opened.push(m.to),
    listen: (event, handler) => {
      events.set(event, handler)
      return () => events.delete(event)
    },
    ...more,
  }
  const bg = start_background(deps)
  return { api, bg, deps, target, notes, toasts, session, opened, events }
}

const flush = () => vi.advanceTimersByTimeAsync(0)

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('companion notifications', () => {
  it('load 2 s after mount and every minute; a focus 10 s after a load skips, 20 s after it loads', async () => {
    const { api, bg, target } = setup()
    await vi.advanceTimersByTimeAsync(1999)
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(58000) // 60 s: the minute timer
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(10000)
    target.dispatchEvent(new Event('focus'))
    await flush()
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(10000)
    target.dispatchEvent(new Event('focus'))
    await flush()
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(3)
    bg.stop()
  })

  it('a focus while a load runs starts no second one', async () => {
    let answer: (v: unknown) => void = () => {}
    const api = fakeApi({ kabrixNotifikacie: vi.fn(() => new Promise((r) => (answer = r))) })
    const { bg, target, deps } = setup(api)
    await vi.advanceTimersByTimeAsync(2000)
    await vi.advanceTimersByTimeAsync(20000)
    target.dispatchEvent(new Event('focus'))
    const viaView = bg.loadNotifications('view')
    expect(api.kabrixNotifikacie).toHaveBeenCalledTimes(1)
    expect(deps.notifView.loading).toBe(true)
    answer([])
    await viaView
    expect(deps.notifView.loading).toBe(false)
    bg.stop()
  })

  it('new entries: one note each up to three, a summary beyond, and the toast; errors go to the view', async () => {
    const entry = (id: number, nova = true) => ({ id, nova, nazov: `Úloha ${id}`, text: id === 2 ? '' : `<b>${id}</b>` })
    const answers: (() => unknown)[] = [() => [entry(1), entry(2), entry(3, false)], () => [1, 2, 3, 4].map((i) => entry(i)), () => Promise.reject('Kabrix neodpovedá')]
    const api = fakeApi({ kabrixNotifikacie: vi.fn(async () => answers.shift()!()) })
    const { bg, notes, toasts, deps } = setup(api)
    await bg.loadNotifications('view')
    expect(notes[0]).toEqual([
      { title: 'Úloha 1', body: '&lt;b&gt;1&lt;/b&gt;' },
      { title: 'Úloha 2', body: 'Kabrix' },
    ])
    expect(toasts).toEqual(['Kabrix: 2 nové upozornenia'])
    expect(deps.notifView.items).toHaveLength(3)
    await bg.loadNotifications('view')
    expect(notes[1]).toEqual([{ title: 'Kabrix: 4 nové upozornenia', body: 'Úloha 1 · Úloha 2 · Úloha 3' }])
    await bg.loadNotifications('view')
    expect(deps.notifView.error).toBe('Kabrix neodpovedá')
    expect(deps.notifView.items).toHaveLength(4)
    bg.stop()
  })

  it('unpaired: no request, only the view says so', async () => {
    const { api, bg, deps } = setup(fakeApi(), {})
    await vi.advanceTimersByTimeAsync(60000)
    expect(api.kabrixNotifikacie).not.toHaveBeenCalled()
    expect(deps.notifView.error).toBe('Kabrix nie je nastavené (Nastavenia → Kabrix).')
    bg.stop()
  })

  it('without permission no toast', async () => {
    const api = fakeApi({ kabrixNotifikacie: async () => [{ id: 5, nova: true, nazov: 'Nová úloha' }] })
    const s = setup(api)
    s.deps.notify = async () => false
    const bg = start_background(s.deps)
    await bg.loadNotifications('view')
    expect(s.toasts).toEqual([])
    bg.stop()
    s.bg.stop()
  })
})

describe('inbox check', () => {
  it('8 s after mount and every 3 min; the first pass is silent, four new give one summary', async () => {
    const inbox = [[msg(1), msg(2)], [msg(1), msg(2), msg(3)], [msg(1), msg(2), msg(3), msg(4), msg(5), msg(6), msg(7, true), msg(8)]]
    const api = fakeApi({ syncAllInboxes: vi.fn(async () => ({ rows: inbox.shift() ?? [], zlyhania: [] })) })
    const { bg, notes } = setup(api)
    await vi.advanceTimersByTimeAsync(8000)
    expect(api.syncAllInboxes).toHaveBeenCalledWith(60, undefined)
    expect(notes).toEqual([])
    await vi.advanceTimersByTimeAsync(172000) // 180 s
    expect(notes).toEqual([[{ title: 'Odosielateľ 3', body: 'Predmet 3' }]])
    await vi.advanceTimersByTimeAsync(180000)
    expect(notes[1]).toEqual([
      { title: 'Tarvion: 4 nové správy', body: 'Odosielateľ 4: Predmet 4 · Odosielateľ 5: Predmet 5 · Odosielateľ 6: Predmet 6' },
    ])
    bg.stop()
  })

  it('a failing first pass leaves the next successful one silent; a running window sync skips the check', async () => {
    let syncing = true
    const rows = (list: MessageSummary[]) => ({ rows: list, zlyhania: [] })
    const answers: (() => unknown)[] = [() => Promise.reject('offline'), () => rows([msg(1)]), () => rows([msg(1), msg(2)])]
    const api = fakeApi({ syncAllInboxes: vi.fn(async () => answers.shift()!()) })
    const s = setup(api)
    s.bg.stop()
    s.deps.syncing = () => syncing
    const bg = start_background(s.deps)
    await vi.advanceTimersByTimeAsync(8000)
    expect(api.syncAllInboxes).not.toHaveBeenCalled()
    syncing = false
    await vi.advanceTimersByTimeAsync(172000)
    await vi.advanceTimersByTimeAsync(180000)
    expect(s.notes).toEqual([])
    await vi.advanceTimersByTimeAsync(180000)
    expect(s.notes).toEqual([[{ title: 'Odosielateľ 2', body: 'Predmet 2' }]])
    bg.stop()
  })
})

describe('fresh reload', () => {
  it('a back end at another version reloads once; the reloaded page finds the key and stays', async () => {
    const session = new Session()
    const api = fakeApi({ appVersion: async () => '0.21.0' })
    setup(api, null, session).bg.stop()
    await flush()
    expect(api.reloadFresh).toHaveBeenCalledTimes(1)
    expect(session.getItem(RELOAD_KEY)).toBe('0.21.0')
    setup(api, null, session).bg.stop()
    await flush()
    expect(api.reloadFresh).toHaveBeenCalledTimes(1)
  })

  it('the same version, or no session storage, never reloads', async () => {
    const same = fakeApi()
    setup(same).bg.stop()
    const other = fakeApi({ appVersion: async () => '0.21.0' })
    const s = setup(other, null, null as unknown as Session)
    s.bg.stop()
    await flush()
    expect(same.reloadFresh).not.toHaveBeenCalled()
    expect(other.reloadFresh).not.toHaveBeenCalled()
  })
})

describe('the program version', () => {
  it.each([
    ['with a session storage', new Session()],
    ['without one', null as unknown as Session],
  ])('is asked once at start and handed to the window, %s', async (_, session) => {
    const api = fakeApi()
    const told: string[] = []
    setup(api, null, session, { version: (v) => told.push(v) }).bg.stop()
    await flush()
    expect(told).toEqual(['0.20.7'])
    expect(api.appVersion).toHaveBeenCalledTimes(1)
  })
})

describe('settings sync and companion data', () => {
  it('silent after the first load, with the toast every 5 min; only when set up', async () => {
    const api = fakeApi({ syncStatus: vi.fn(async () => ({ email: 'ja@x.sk' })), syncNow: vi.fn(async () => 'stiahnuté zo servera') })
    const { bg, deps, toasts } = setup(api)
    bg.firstLoadDone()
    await flush()
    expect(deps.reload).toHaveBeenCalledTimes(1)
    expect(toasts).toEqual([])
    await vi.advanceTimersByTimeAsync(300000)
    expect(deps.reload).toHaveBeenCalledTimes(2)
    expect(toasts).toContain('Profil aktualizovaný z iného zariadenia')
    bg.stop()

    const off = fakeApi({ syncStatus: vi.fn(async () => ({})) })
    const o = setup(off)
    o.bg.firstLoadDone()
    await vi.advanceTimersByTimeAsync(300000)
    expect(off.syncNow).not.toHaveBeenCalled()
    o.bg.stop()
  })

  it('contacts every 30 min; signatures only when the profile holds platform ones; the answered profile is taken', async () => {
    const next = { kabrix: { url: 'https://api.kabrix.test' }, signatures: [{ source: 'kabrix:2' }], marker: 1 }
    const api = fakeApi({ kabrixImportPodpisy: vi.fn(async () => next) })
    let profile: Profile = { kabrix: { url: 'https://api.kabrix.test' }, signatures: [{ source: 'vlastny' }] }
    const s = setup(api)
    s.bg.stop()
    s.deps.profile = () => profile
    s.deps.setProfile = (p) => (profile = p)
    const bg = start_background(s.deps)
    bg.firstLoadDone()
    await flush()
    expect(api.kabrixImportKontakty).toHaveBeenCalledTimes(1)
    expect(api.kabrixImportPodpisy).not.toHaveBeenCalled()
    profile = { ...profile, signatures: [{ source: 'kabrix:2' }] }
    await vi.advanceTimersByTimeAsync(1800000)
    expect(api.kabrixImportKontakty).toHaveBeenCalledTimes(2)
    expect(profile).toBe(next)
    bg.stop()
  })

  it('the attachment names are filled once, 20 s after mount; stop ends every timer', async () => {
    const { api, bg, target } = setup()
    await vi.advanceTimersByTimeAsync(19999)
    expect(api.doplnitNazvyPriloh).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(api.doplnitNazvyPriloh).toHaveBeenCalledWith(60)
    await vi.advanceTimersByTimeAsync(60000)
    bg.stop()
    const calls = api.kabrixNotifikacie.mock.calls.length
    await vi.advanceTimersByTimeAsync(3600000)
    target.dispatchEvent(new Event('focus'))
    await flush()
    expect(api.kabrixNotifikacie.mock.calls.length).toBe(calls)
    expect(api.doplnitNazvyPriloh).toHaveBeenCalledTimes(1)
  })
})

describe('waiting mail links', () => {
  it('the event takes them only once the first load is done; the first load takes them itself', async () => {
    const waiting = [['mailto:jan@x.sk?subject=Ahoj'], ['mailto:eva@x.sk'], ['mailto:ivo@x.sk']]
    const api = fakeApi({ mailtoCakajuce: vi.fn(async () => waiting.shift() ?? []) })
    const { bg, opened, events } = setup(api)
    events.get('tarvion://mailto')!()
    await flush()
    expect(api.mailtoCakajuce).not.toHaveBeenCalled()
    bg.firstLoadDone()
    await flush()
    expect(opened).toEqual(['jan@x.sk'])
    events.get('tarvion://mailto')!()
    await flush()
    expect(opened).toEqual(['jan@x.sk', 'eva@x.sk'])
    bg.stop()
    expect(events.has('tarvion://mailto')).toBe(false)
  })
})
