// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest'
import { createApp, h, nextTick } from 'vue'
import StartFailure from './StartFailure.vue'
import { CallError, error_kind } from '../lib/bridge'
import { failure_places, report_failure } from '../lib/failure_places'
import { NO_NEWS, read_start_state, with_failure, type StartState } from '../lib/start_state'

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

it('a later call finds a full disk or a damaged document: the same notice, or its page; the rest stays the caller\'s', async () => {
  const disk = new CallError('disk je plný — uvoľni miesto na disku („No space left on device“)', 'bez_miesta', 'disk_plny')
  const damaged = new CallError('uložené nastavenia sú poškodené — skontroluj nastavenia a ulož ich znova', 'poskodene', 'nastavenia_poskodene')
  expect(with_failure(NO_NEWS, new CallError('server neodpovedal včas', 'nedostupne', 'cas_vyprsal'))).toBeNull()
  expect(with_failure(NO_NEWS, new Error('disk je plný'))).toBeNull()
  const both = with_failure(with_failure(NO_NEWS, disk)!, damaged)!
  const app = mount(both)
  await nextTick()
  const page = host.querySelector('[role="alertdialog"][data-kind="nastavenia_poskodene"]')
  expect(page?.querySelector('h1')?.textContent).toBe('Uložené nastavenia sú poškodené')
  expect(page?.textContent).toContain('Čo urobiť: Skontroluj nastavenia a ulož ich znova.')
  expect(host.querySelector('[role="status"][data-kind="disk_plny"]')?.textContent).toContain('Disk je plný. Uvoľni miesto na disku („No space left on device“).')
  app.unmount()
})

it('a failure shown in its place raises no toast of the same text', () => {
  const text = 'disk je plný — uvoľni miesto na disku'
  const win = new EventTarget()
  const places = failure_places(win)
  places.add((e) => error_kind(e) === 'bez_miesta')
  report_failure(new CallError('server neodpovedal včas', 'nedostupne'), win)
  expect(places.shownInPlace('server neodpovedal včas')).toBe(false)
  report_failure(new CallError(text, 'bez_miesta', 'disk_plny'), win)
  expect(places.shownInPlace(`Neuložené: ${text}`)).toBe(true)
  places.dispose()
})
