import { afterEach, expect, it, vi } from 'vitest'

const calls: string[] = []
let shellGranted = false
let shellAnswer = 'denied'
vi.mock('./invoke', () => ({
  invoke_command: vi.fn(async (cmd: string) => {
    calls.push(cmd)
    if (cmd === 'plugin:notification|is_permission_granted') return shellGranted
    if (cmd === 'plugin:notification|request_permission') return shellAnswer
    return null
  }),
}))
// A worker that ran another file first holds new_mail bound to the real invoke: load it afresh.
vi.resetModules()
const { notification_permitted, show_desktop_notes } = await import('./new_mail')

afterEach(() => {
  calls.length = 0
  vi.unstubAllGlobals()
})

it.each([
  // web permission, shell granted, shell's answer to the request, permitted, shell calls
  ['granted', false, 'denied', true, []],
  ['denied', true, 'granted', false, []],
  ['default', true, 'denied', true, ['plugin:notification|is_permission_granted']],
  ['default', false, 'granted', true, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
  [undefined, false, 'denied', false, ['plugin:notification|is_permission_granted', 'plugin:notification|request_permission']],
])('web %s, shell %s / %s → %s', async (web, granted, answer, want, shell) => {
  if (web) vi.stubGlobal('Notification', { permission: web })
  shellGranted = granted as boolean
  shellAnswer = answer as string
  expect(await notification_permitted()).toBe(want)
  expect(calls).toEqual(shell)
})

it('notes are shown only when permitted, and the answer says so', async () => {
  vi.stubGlobal('Notification', { permission: 'denied' })
  expect(await show_desktop_notes([{ title: 'T', body: 'B' }])).toBe(false)
  expect(calls).toEqual([])
  vi.stubGlobal('Notification', { permission: 'granted' })
  expect(await show_desktop_notes([{ title: 'T', body: 'B' }])).toBe(true)
  expect(calls).toEqual(['plugin:notification|notify'])
  expect(await show_desktop_notes([])).toBe(false)
})
