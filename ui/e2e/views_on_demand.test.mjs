// Views loaded on demand: the start fetches index.html's own script and nothing of the reader,
// the action sheet, the calendar, the settings window or the composer; each one's first opening
// fetches its file from the program (browser mode over HTTP, the native window over tarvion://)
// under the page's policy, and draws (the calendar with no source set up draws its notice, from
// the same file).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const scripts = (responses) => responses.filter((r) => /\.js(\?|$)/.test(r.url())).map((r) => r.url().replace(/^.*\/assets\//, ''))

describe('views on demand in browser mode', () => {
  let s
  const responses = []
  const refused = []
  before(async () => {
    s = await open_session({
      ukazka: true,
      onPage: (page) => {
        page.on('response', (r) => responses.push(r))
        page.on('console', (m) => /Content Security Policy/i.test(m.text()) && refused.push(m.text()))
      },
    })
  })
  after(async () => s?.stop())

  it('starts with one script and fetches each view with its first opening', async () => {
    const { page } = s
    await page.locator('.row').first().waitFor()
    const start = scripts(responses)
    assert.equal(start.length, 1, start.join(' '))
    assert.match(start[0], /^index-/)

    const side = (label) => page.locator('.sidebar').getByRole('button', { name: label }).first()
    const opened = []
    for (const [open, drawn, file] of [
      [() => page.locator('.row').first().click(), '.reader-subject', /^MessageReader-/],
      [() => page.locator('.row').nth(1).click({ button: 'right' }), '.sheet .sheet-item', /^ActionSheet-/],
      [() => page.locator('.sheet-backdrop').click({ position: { x: 5, y: 5 } }).then(() => side('Kalendár').click()), '.cal-month, .cal-error', /^CalendarPage-/],
      [() => side('Nastavenia').click(), '.settings-dialog', /^SettingsDialog-/],
      [() => page.keyboard.press('Escape').then(() => side('Nová správa').click()), '.compose-row', /^ComposeDialog-/],
    ]) {
      await open()
      await page.locator(drawn).first().waitFor()
      const got = responses.find((r) => file.test(r.url().replace(/^.*\/assets\//, '')))
      assert.ok(got, `${file} was fetched`)
      assert.equal(got.status(), 200)
      assert.match(got.headers()['content-type'] ?? '', /javascript/)
      opened.push(file)
    }
    assert.equal(opened.length, 5)
    assert.deepEqual(refused, [])
  })
})

// In the native window: the calendar's file comes over tarvion:// under the program's policy
// (with no calendar set up it draws its own notice, which is in the same file).
async function drive(t) {
  const refused = []
  document.addEventListener('securitypolicyviolation', (e) => refused.push(`${e.violatedDirective} ${e.blockedURI}`))
  await t.until(() => document.querySelector('.list-title'))
  // WebKit keeps no resource timing for its own schemes: the start script's text tells instead.
  const entry = await fetch(document.querySelector('script[src]').src).then((r) => r.text())
  const side = [...document.querySelectorAll('.sidebar .side-item')].find((b) => b.textContent.includes('Kalendár'))
  side.click()
  await t.until(() => document.querySelector('.cal-month, .cal-error'))
  await t.beacon('calendar', { scheme: location.protocol, inStart: entry.includes('cal-error'), startSize: entry.length, drawn: !!document.querySelector('.cal-month, .cal-error'), refused })
}

const missing = native_window_missing()

describe('views on demand in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {} }
    run = await run_in_native_window(native_page_script(data, `http://127.0.0.1:${images.port}`, drive))
  })
  after(async () => {
    await images?.stop()
  })

  it('the calendar draws from its own file, fetched when first opened', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    const r = images.reports['/report/calendar']
    assert.ok(r.drawn)
    assert.deepEqual(r.refused, [])
    assert.equal(r.scheme, 'tarvion:')
    assert.ok(r.startSize > 1000 && !r.inStart, 'the start script has no calendar code')
  })
})
