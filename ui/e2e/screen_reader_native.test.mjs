// What a screen reader hears from the native window: the desktop's accessibility bus (AT-SPI)
// of a private D-Bus, a listener registered on it before the program starts (WebKitGTK's web
// process sends its events only to listeners that were there when it started), and the focus
// moved to a row of the list and to the composer's button. The row is heard as one sentence
// with its states first, the button by its word, and no stop is heard without a name.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT, inbox_row } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const LOGGER = new URL('./atspi_focus.py', import.meta.url).pathname

async function drive(t) {
  // Each stop is held until the listener has heard it (on a busy machine the bus may tell it
  // seconds late, and a fixed wait moved on before it did), and keeps the focus meanwhile: the
  // list measuring and drawing its rows again after its first paint must not take it away.
  const heard = (what, el) =>
    t.until(() => {
      if (document.activeElement !== el) throw new Error(`fokus odišiel z ${el.outerHTML.slice(0, 80)} na ${document.activeElement?.outerHTML.slice(0, 80)}`)
      return t.ask(`/heard?${new URLSearchParams({ ...what, n: Math.random() })}`)
    })
  const row = await t.until(() => document.querySelector('ul.rows > li.row'))
  row.focus()
  await heard({ name: 'Pozvánka na večierok' }, row)
  const button = document.querySelector('.sidebar .compose-btn')
  button.focus()
  await heard({ role: 'push button', name: 'Nová správa' }, button)
}

/** The first line `child` prints that `test` accepts. */
function first_line(child, test) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout })
    lines.on('line', (l) => test(l) && resolve(l.trim()))
    child.on('exit', (code) => reject(new Error(`ended with ${code} before it was ready`)))
  })
}

/** The focus events the listener wrote so far (its lines end in a newline: a line still being written is left out). */
const read_heard = (log) =>
  existsSync(log) ? readFileSync(log, 'utf8').split('\n').slice(0, -1).map((l) => JSON.parse(l)) : []

const missing = native_window_missing()

describe('screen reader in the native window', { skip: missing || false }, () => {
  let images, run, bus, logger, dir
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'tarvion-e2e-atspi-'))
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] })
    const address = await first_line(bus, (l) => l.startsWith('unix:'))
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }
    const log = join(dir, 'focus.log')
    logger = spawn('/usr/bin/python3', [LOGGER, log], { env, stdio: ['ignore', 'pipe', 'inherit'] })
    await first_line(logger, (l) => l === 'ready')
    // The page asks /heard?role=…&name=… and gets an image once a focus of that role whose name
    // holds that text is in the log.
    images = await image_host((url) => {
      if (url.pathname !== '/heard') return true
      const role = url.searchParams.get('role')
      const name = url.searchParams.get('name') ?? ''
      return read_heard(log).some((h) => (!role || h.role === role) && h.name.includes(name))
    })
    const rows = [inbox_row(1, 'Pozvánka na večierok', '2026-12-10T10:00:00Z', { from_name: 'Mária Žltá', seen: false, has_attachments: true })]
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows, messages: {} }
    run = await run_in_native_window(native_page_script(data, `http://127.0.0.1:${images.port}`, drive), 400, { env: { DBUS_SESSION_BUS_ADDRESS: address } })
  })
  after(async () => {
    await images?.stop()
    logger?.kill()
    bus?.kill()
    if (dir) rmSync(dir, { recursive: true, force: true })
  })

  it('hears the row as one sentence and the button by its word', () => {
    assert.equal(run.code, 0, JSON.stringify([images.reports['/report/failed'] ?? run.stderr, read_heard(join(dir, 'focus.log'))]))
    const heard = read_heard(join(dir, 'focus.log'))
    const row = heard.find((h) => h.name.includes('Pozvánka na večierok'))
    assert.ok(row, JSON.stringify(heard))
    assert.match(row.name, /^Neprečítaná, s prílohou, od Mária Žltá, Pozvánka na večierok, /)
    assert.ok(heard.some((h) => h.role === 'push button' && h.name === 'Nová správa'), JSON.stringify(heard))
    // The window's first stop, the view before the page is in it, included.
    assert.deepEqual(heard.filter((h) => !h.name.trim()), [], 'a focus heard without a name')
  })
})
