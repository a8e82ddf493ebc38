import { describe, expect, it } from 'vitest'
import { MAIL_FRAME_SANDBOX } from './mail_view'

describe('MAIL_FRAME_SANDBOX', () => {
  it('keeps the page\'s origin and lets no script run, in a browser and in the native window alike', () => {
    expect(MAIL_FRAME_SANDBOX.split(/\s+/)).toEqual(['allow-same-origin'])
  })
})
