import { describe, expect, it } from 'vitest'
import { mail_frame_sandbox } from './mail_view'

describe('mail_frame_sandbox', () => {
  it.each([
    ['a browser tab', {}, 'allow-same-origin'],
    ['a browser with another page handler', { webkit: { messageHandlers: { iny: {} } } }, 'allow-same-origin'],
    ['the native window', { webkit: { messageHandlers: { tarvion: {} } } }, undefined],
  ])('%s', (_what, win, sandbox) => {
    expect(mail_frame_sandbox(win)).toBe(sandbox)
  })
})
