// What a screen reader hears from the native window: the desktop's accessibility bus (AT-SPI)
// of a private D-Bus, a listener registered on it before the program starts (WebKitGTK's web
// process sends its events only to listeners that were there when it started), and the focus
// moved to a row of the list and to the composer's button. The row is heard as one sentence
// with its states first, the button by its word, and no stop is heard without a name.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT, inbox_row } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const LOGGER = new URL('./atspi_focus.py', import.meta.url).pathname

async function drive(t) {
  await t.until(() => document.querySelector('ul.rows > li.row'))
  const wait = (ms) => new Promise((r) => setTimeout(r, ms))
  document.querySelector('ul.rows > li.row').focus()
  await wait(1500)
  document.querySelector('.sidebar .compose-btn').focus()
  await wait(1500)
}

/** The first line `child` prints that `test` accepts. */
function first_line(child, test) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout })
    lines.on('line', (l) => test(l) && resolve(l.trim()))
    child.on('exit', (code) => reject(new Error(`ended with ${code} before it was ready`)))
  })
}

const missing = native_window_missing()

describe('screen reader in the native window', { skip: missing || false }, () => {
  let images, run, bus, logger, dir
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'tarvion-e2e-atspi-'))
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] })
    const address = await first_line(bus, (l) => l.startsWith('unix:'))
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }
    logger = spawn('/usr/bin/python3', [LOGGER, join(dir, 'focus.log')], { env, stdio: ['ignore', 'pipe', 'inherit'] })
    await first_line(logger, (l) => l === 'ready')
    images = await image_host()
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
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    const heard = readFileSync(join(dir, 'focus.log'), 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l))
    const row = heard.find((h) => h.name.includes('Pozvánka na večierok'))
    assert.ok(row, JSON.stringify(heard))
    assert.match(row.name, /^Neprečítaná, s prílohou, od Mária Žltá, Pozvánka na večierok, /)
    assert.ok(heard.some((h) => h.role === 'push button' && h.name === 'Nová správa'), JSON.stringify(heard))
    // The window's first stop, the view before the page is in it, included.
    assert.deepEqual(heard.filter((h) => !h.name.trim()), [], 'a focus heard without a name')
  })
})
