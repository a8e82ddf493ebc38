import { readFileSync } from 'node:fs'
import { expect, it } from 'vitest'
import { BUILD_TIME, FRONT_VERSION, build_time_short, build_time_title } from './build_info'
import { inbox_unread_total } from './background'
import type { FolderInfo } from './types'

it('the bundle carries the project version and a build time', () => {
  const cmake = readFileSync(new URL('../../../CMakeLists.txt', import.meta.url), 'utf8')
  expect(FRONT_VERSION).toBe(/project\(tarvion VERSION ([0-9.]+)/.exec(cmake)?.[1])
  expect(Number.isNaN(new Date(BUILD_TIME).getTime())).toBe(false)
})

it('the footer writes the build time in local time, and nothing for a bad stamp', () => {
  const d = new Date(2026, 0, 5, 7, 3)
  expect(build_time_short(d.toISOString())).toBe('5. 1. 07:03')
  expect(build_time_title(d.toISOString())).toBe(`Zostavené ${d.toLocaleString('sk-SK')}`)
  expect(build_time_short('zajtra')).toBe('')
  expect(build_time_title('')).toBe('')
})

it('the badge counts unread mail of INBOX folders only', () => {
  const f = (role: string, unread: number) => ({ name: role, display: role, delimiter: '/', role, unread, total: 9 }) as FolderInfo
  expect(inbox_unread_total({ a: [f('INBOX', 3), f('Sent', 5)], b: [f('INBOX', 4)], c: undefined })).toBe(7)
  expect(inbox_unread_total({})).toBe(0)
})
