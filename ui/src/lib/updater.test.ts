import { afterEach, describe, expect, it, vi } from 'vitest'
import { set_bridge, type Bridge, type EventHandler } from './bridge'
import { apply_download_event, check_update, DAILY_MS, download_update, schedule_update_checks, forget_updates_allowed, new_update_state, update_status_line, updates_allowed } from './updater'

function fakeBridge(answers: Record<string, (args: Record<string, unknown>, emit: (p: unknown) => void) => unknown>): Bridge & { calls: string[] } {
  const handlers: EventHandler[] = []
  const calls: string[] = []
  return {
    calls,
    async invoke(cmd, args) {
      calls.push(cmd)
      const a = answers[cmd]
      if (!a) throw `Command ${cmd} not found`
      return a(args, (p) => handlers.forEach((h) => h(p)))
    },
    listen(_name, h) {
      handlers.push(h)
      return () => handlers.splice(handlers.indexOf(h), 1)
    },
  }
}

afterEach(() => {
  set_bridge(null)
  forget_updates_allowed()
})

describe('updates_allowed', () => {
  it.each([
    [true, true],
    ['true', false],
    [1, false],
    [null, false],
  ])('answer %j gives %j, asked once', async (answer, want) => {
    const b = fakeBridge({ aktualizacie_z_aplikacie: () => answer })
    set_bridge(b)
    expect(await updates_allowed()).toBe(want)
    expect(await updates_allowed()).toBe(want)
    expect(b.calls).toEqual(['aktualizacie_z_aplikacie'])
  })
  it('a failed call counts as false', async () => {
    set_bridge(fakeBridge({}))
    expect(await updates_allowed()).toBe(false)
  })
})

describe('download events', () => {
  it('count chunks against the total', () => {
    const s = new_update_state()
    apply_download_event(s, { event: 'Started', data: { contentLength: 4 * 1048576 } })
    apply_download_event(s, { event: 'Progress', data: { chunkLength: 1048576 } })
    expect(s.percent).toBe(25)
    s.state = 'downloading'
    expect(update_status_line(s)).toBe('Sťahujem 25 % · 1.0 MB z 4.0 MB')
    apply_download_event(s, { event: 'Finished' })
    expect(s.percent).toBe(100)
  })
  it('without a content length stay at 0 % until finished', () => {
    const s = new_update_state()
    apply_download_event(s, { event: 'Started', data: { contentLength: null } })
    apply_download_event(s, { event: 'Progress', data: { chunkLength: 5000 } })
    s.state = 'downloading'
    expect(update_status_line(s)).toBe('Sťahujem 0 %')
    apply_download_event(s, { event: 'Finished' })
    expect(s.percent).toBe(100)
  })
})

it('check, download with events, ready; a refused package is an error', async () => {
  const found = { rid: 3, currentVersion: '0.20.7', version: '0.21.0', date: null, body: 'Opravy' }
  let refuse = false
  set_bridge(
    fakeBridge({
      'plugin:updater|check': (a) => (a.timeout === 15000 ? found : null),
      'plugin:updater|download_and_install': (a, emit) => {
        expect(a.rid).toBe(3)
        emit({ event: 'Started', data: { contentLength: 10 } })
        emit({ event: 'Progress', data: { chunkLength: 10 } })
        emit({ event: 'Finished' })
        if (refuse) throw 'Podpis balíka nesedí — balík sa nenainštaluje.'
        return null
      },
    }),
  )
  const s = new_update_state()
  await check_update(s)
  expect(s.state).toBe('available')
  await download_update(s)
  expect([s.state, s.percent]).toEqual(['ready', 100])
  refuse = true
  await download_update(s)
  expect([s.state, s.error]).toEqual(['error', 'Podpis balíka nesedí — balík sa nenainštaluje.'])
})

describe('schedule_update_checks', () => {
  afterEach(() => vi.useRealTimers())
  it('checks 4 s after the first load and then once a day', async () => {
    vi.useFakeTimers()
    let answer: unknown = null
    const b = fakeBridge({ aktualizacie_z_aplikacie: () => true, 'plugin:updater|check': () => answer })
    set_bridge(b)
    const got: string[] = []
    const stop = schedule_update_checks((v) => got.push(v), () => got.push('najnovsia'))
    await vi.advanceTimersByTimeAsync(3999)
    expect(b.calls).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(got).toEqual(['najnovsia'])
    answer = { rid: 1, version: '0.21.0' }
    await vi.advanceTimersByTimeAsync(DAILY_MS)
    expect(got).toEqual(['najnovsia', '0.21.0'])
    stop()
    await vi.advanceTimersByTimeAsync(DAILY_MS)
    expect(got.length).toBe(2)
  })
  it('never checks where in-app updates are not offered', async () => {
    vi.useFakeTimers()
    const b = fakeBridge({ aktualizacie_z_aplikacie: () => false })
    set_bridge(b)
    const stop = schedule_update_checks(() => {}, () => {})
    await vi.advanceTimersByTimeAsync(2 * DAILY_MS)
    expect(b.calls).toEqual(['aktualizacie_z_aplikacie'])
    stop()
  })
})
