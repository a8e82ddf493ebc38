// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, nextTick } from 'vue'
import Potvrdenie from './Potvrdenie.vue'
import { ask_confirmation } from '../lib/confirm'

let host: HTMLElement
const mount = () => {
  host = document.createElement('div')
  document.body.appendChild(host)
  const app = createApp(Potvrdenie)
  app.mount(host)
  return app
}
afterEach(() => host.remove())

const key = (k: string) => {
  const e = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true })
  window.dispatchEvent(e)
  return e
}

it('a dangerous question focuses the cancel button; Escape answers false', async () => {
  const app = mount()
  const answer = ask_confirmation({ nadpis: 'Zmazať?', ano: 'Zmazať', nebezpecne: true })
  await nextTick()
  await nextTick()
  expect(host.querySelector('[role="alertdialog"]')?.getAttribute('aria-labelledby')).toBe('potvrdenie-nadpis')
  expect(document.activeElement?.textContent?.trim()).toBe('Zrušiť')
  expect(key('x').defaultPrevented).toBe(true)
  key('Escape')
  expect(await answer).toBe(false)
  app.unmount()
})

it('without a cancel button the confirm button takes the focus and answers true', async () => {
  const app = mount()
  const answer = ask_confirmation({ nadpis: 'Hotovo', ano: 'OK', nie: '', nebezpecne: true })
  await nextTick()
  await nextTick()
  const buttons = [...host.querySelectorAll('button')].map((b) => b.textContent?.trim())
  expect(buttons).toEqual(['OK'])
  expect(document.activeElement?.textContent?.trim()).toBe('OK')
  ;(document.activeElement as HTMLButtonElement).click()
  expect(await answer).toBe(true)
  app.unmount()
})

it('Tab goes round the buttons, and the focus returns to the opener once answered', async () => {
  // jsdom lays nothing out: every element counts as drawn.
  const rects = HTMLElement.prototype.getClientRects
  HTMLElement.prototype.getClientRects = function () {
    return [{}] as unknown as DOMRectList
  }
  const opener = document.createElement('button')
  document.body.appendChild(opener)
  opener.focus()
  const app = mount()
  const answer = ask_confirmation({ nadpis: 'Zmazať?', ano: 'Zmazať', nebezpecne: true })
  await nextTick()
  await nextTick()
  // From the first button back to the last, and from the last on to the first.
  const seen = []
  for (const shiftKey of [true, false]) {
    const e = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true })
    window.dispatchEvent(e)
    seen.push([e.defaultPrevented, document.activeElement?.textContent?.trim()])
  }
  expect(seen).toEqual([[true, 'Zmazať'], [true, 'Zrušiť']])
  key('Escape')
  expect(await answer).toBe(false)
  await nextTick()
  await nextTick()
  expect(document.activeElement).toBe(opener)
  app.unmount()
  opener.remove()
  HTMLElement.prototype.getClientRects = rects
})

it('a click pressed before the question came answers nothing; one pressed on it answers', async () => {
  const app = mount()
  let answered: boolean | null = null
  void ask_confirmation({ nadpis: 'Otvoriť?', ano: 'Otvoriť', nebezpecne: true }).then((a) => (answered = a))
  await nextTick()
  await nextTick()
  const ok = [...host.querySelectorAll('button')].find((b) => b.textContent?.includes('Otvoriť'))!
  const click = () => ok.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1 }))
  click()
  await nextTick()
  expect(answered).toBe(null)
  ok.dispatchEvent(new Event('pointerdown', { bubbles: true }))
  click()
  await nextTick()
  expect(answered).toBe(true)
  app.unmount()
})

it('a question asking for calm takes no click in its first moments', async () => {
  vi.useFakeTimers({ toFake: ['Date'] })
  const app = mount()
  let answered: boolean | null = null
  void ask_confirmation({ nadpis: 'Otvoriť?', ano: 'Otvoriť', nebezpecne: true, pokoj_ms: 600 }).then((a) => (answered = a))
  await nextTick()
  await nextTick()
  const ok = [...host.querySelectorAll('button')].find((b) => b.textContent?.includes('Otvoriť'))!
  const press_click = () => {
    ok.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    ok.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1 }))
  }
  press_click()
  ok.click()
  await nextTick()
  expect(answered).toBe(null)
  vi.advanceTimersByTime(600)
  press_click()
  await Promise.resolve()
  expect(answered).toBe(true)
  app.unmount()
  vi.useRealTimers()
})
