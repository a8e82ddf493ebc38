// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest'
import { createApp, h, nextTick } from 'vue'
import StartFailure from './StartFailure.vue'
import { read_start_state, type StartState } from '../lib/start_state'

let host: HTMLElement
const mount = (state: StartState) => {
  host = document.createElement('div')
  document.body.appendChild(host)
  const app = createApp({ render: () => h(StartFailure, { state }) })
  app.mount(host)
  return app
}
afterEach(() => host.remove())

it('a store that could not be opened says what happened, where the file is and what to do', async () => {
  const state = read_start_state({
    chyba: {
      kind: 'databaza_poskodena',
      co: 'databáza Tarvionu je poškodená',
      subor: '/home/jan/.local/share/sk.tarvion.mail/tarvion.sqlite',
      krok: 'zatvor Tarvion, presuň súbor databázy inam a spusti ho znova',
      povodne: 'file is not a database',
    },
    upozornenie: null,
  })
  const app = mount(state)
  await nextTick()
  const text = host.textContent ?? ''
  expect(text).toContain('Tarvion sa nespustil')
  expect(text).toContain('Databáza Tarvionu je poškodená.')
  expect(text).toContain('/home/jan/.local/share/sk.tarvion.mail/tarvion.sqlite')
  expect(text).toContain('Zatvor Tarvion, presuň súbor databázy inam')
  expect(text).toContain('„file is not a database“')
  expect(host.querySelector('[data-kind="databaza_poskodena"]')).not.toBeNull()
  app.unmount()
})

it('a full disk with which the program started is a bar, and an answer without news shows nothing', async () => {
  let app = mount(read_start_state({ chyba: null, upozornenie: { kind: 'disk_plny', co: 'disk je plný', krok: 'uvoľni miesto na disku' } }))
  await nextTick()
  expect(host.querySelector('[role="status"]')?.textContent).toContain('Disk je plný.')
  app.unmount()
  host.remove()
  app = mount(read_start_state('Command stav_spustenia not found'))
  await nextTick()
  expect(host.textContent?.trim()).toBe('')
  app.unmount()
})
