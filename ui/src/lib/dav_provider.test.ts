import { expect, it } from 'vitest'
import { dav_provider_name } from './dav_provider'

it('a DAV account row names its provider in words', () => {
  expect(
    ['icloud', 'fastmail', 'nextcloud', 'custom', '', 'radicale'].map(dav_provider_name),
  ).toEqual(['iCloud', 'Fastmail', 'Nextcloud', 'Vlastný server', 'Vlastný server', 'radicale'])
})
