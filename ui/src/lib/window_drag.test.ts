// @vitest-environment jsdom
import { expect, it } from 'vitest'
import { install_window_drag, starts_window_drag } from './window_drag'

document.body.innerHTML = '<header><h1 id="t">Zoznam</h1><button id="b"><span id="i">x</span></button><input id="s"><div class="menu"><p id="m">a</p></div></header>'
const el = (id: string) => document.getElementById(id)

it.each([
  ['empty strip area', 'root', 0, 10, false, true],
  ['a heading in the strip', 't', 0, 20, false, true],
  ['a button', 'b', 0, 10, false, false],
  ['inside a button', 'i', 0, 10, false, false],
  ['a search field', 's', 0, 10, false, false],
  ['inside an open menu', 'm', 0, 10, false, false],
  ['below the strip', 't', 0, 38, false, false],
  ['a secondary button', 't', 2, 10, false, false],
  ['a narrow screen', 't', 0, 10, true, false],
])('%s', (_name, id, button, clientY, narrow, want) => {
  const target = id === 'root' ? document.body : el(id)
  expect(starts_window_drag({ button, clientY, target }, narrow)).toBe(want)
})

it('the listener starts a move and stops when removed', () => {
  let n = 0
  const off = install_window_drag(window, () => n++, () => false)
  const press = () => el('t')!.dispatchEvent(Object.assign(new Event('pointerdown', { bubbles: true }), { button: 0, clientY: 5 }))
  press()
  off()
  press()
  expect(n).toBe(1)
})
