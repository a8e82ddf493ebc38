import { expect, it } from 'vitest'
import { platform_name, sync_device_default } from './sync_tab'

it.each([
  ['macos', 'Mac'],
  ['ios', 'iPhone / iPad'],
  ['linux', 'Linux'],
  ['haiku', 'haiku'],
])('platform %s shows as %s', (p, want) => expect(platform_name(p)).toBe(want))

it('the device name defaults by the browser platform', () => {
  expect(sync_device_default('MacIntel')).toBe('Mac')
  expect(sync_device_default('Linux x86_64')).toBe('Zariadenie')
})
