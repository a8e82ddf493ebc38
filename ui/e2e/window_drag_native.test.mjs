// The drag strip in the native window: a primary press in the top strip that lands on no
// control asks the shell to move the window, and the shell answers the command; a press on a
// control under the strip, below it, or with another button asks nothing. The presses go to
// the element the window's own layout has at each point.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const DRAG = 'plugin:window|start_dragging'

async function drive(t) {
  await t.until(() => document.querySelector('.list-title'))
  const drags = () => t.calls.filter((c) => c === 'plugin:window|start_dragging').length
  const press = (x, y, button = 0) => {
    const el = document.elementFromPoint(x, y)
    el.dispatchEvent(new PointerEvent('pointerdown', { button, clientX: x, clientY: y, bubbles: true, isPrimary: true }))
    return [!!el.closest('button'), drags()]
  }
  const head = document.querySelector('.list-head').getBoundingClientRect()
  const refresh = document.querySelector('.refresh-btn').getBoundingClientRect()
  const reader = document.querySelector('.reader-col').getBoundingClientRect()
  const out = {
    strip: press(head.left + 20, 12),
    control: press(refresh.left + refresh.width / 2, refresh.top + refresh.height / 2),
    below: press(reader.left + 100, 300),
    secondary: press(head.left + 20, 12, 2),
    top: Math.round(refresh.top),
  }
  out.answer = await window.webkit.messageHandlers.tarvion.postMessage(JSON.stringify({ cmd: 'plugin:window|start_dragging', args: {} }))
  await t.beacon('drag', out)
}

const missing = native_window_missing()

describe('drag strip in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {} }
    run = await run_in_native_window(native_page_script(data, `http://127.0.0.1:${images.port}`, drive, {}, [DRAG]))
  })
  after(async () => {
    await images?.stop()
  })

  it('only a primary press on the strip outside controls moves the window, through the shell', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    const r = images.reports['/report/drag']
    assert.ok(r.top < 38, 'the refresh button sits under the strip')
    assert.deepEqual(
      { strip: r.strip, control: r.control, below: r.below, secondary: r.secondary, answer: r.answer },
      // [pressed a button, start_dragging calls so far]
      { strip: [false, 1], control: [true, 1], below: [false, 1], secondary: [false, 1], answer: '{"ok":null}' },
    )
  })
})
