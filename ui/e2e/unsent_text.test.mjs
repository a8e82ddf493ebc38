// Text typed into a composer is never lost without a question: a reload or a closed tab in the
// browser asks through the browser, and closing the native window asks in the page, where
// "Späť k správe" keeps the window and the text.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'
import { image_host } from './remote_vectors.mjs'
import { native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const TYPED = 'Ahoj Eva, posielam návrh zmluvy.'

async function open_composer(page) {
  await page.locator('.sidebar .compose-btn').click()
  const dialog = page.getByRole('dialog', { name: 'Nová správa' })
  await dialog.waitFor()
  return dialog
}

describe('unsent text in the browser', () => {
  let s, page
  before(async () => {
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], commands: { search_contacts: () => [] } })
    page = s.page
  })
  after(async () => s?.stop())

  it('a reload asks while the composer holds typed text, and the text stays', async () => {
    const dialog = await open_composer(page)
    await dialog.locator('.rte-body').click()
    await page.keyboard.type(TYPED)
    const asked = new Promise((r) => page.once('dialog', async (d) => (await d.dismiss(), r(d.type()))))
    void page.evaluate(() => location.reload()).catch(() => {})
    assert.equal(await asked, 'beforeunload')
    assert.equal((await dialog.locator('.rte-body').textContent()).trim(), TYPED)
  })

  it('closing the tab asks too; an empty composer lets the page go without asking', async () => {
    const closing = new Promise((r) => page.once('dialog', async (d) => (await d.dismiss(), r(d.type()))))
    await page.close({ runBeforeUnload: true })
    assert.equal(await closing, 'beforeunload')
    assert.equal(page.isClosed(), false)
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    assert.equal((await dialog.locator('.rte-body').textContent()).trim(), TYPED)
    // Thrown away on purpose: nothing is held any more.
    await dialog.getByRole('button', { name: 'Zahodiť' }).click()
    await dialog.getByRole('button', { name: 'Naozaj zahodiť?' }).click()
    await dialog.waitFor({ state: 'detached' })
    let questions = 0
    page.on('dialog', (d) => (questions++, d.accept()))
    await page.reload()
    await page.locator('.sidebar .compose-btn').waitFor()
    assert.equal(questions, 0)
  })
})

// In the native window: the test seam closes the window (as its close button does) after the
// page's own call of guess_servers, which the front end makes nowhere on this road.
const CLOSE_NOW = 'guess_servers'

async function drive(t) {
  const closeWindow = () =>
    window.webkit.messageHandlers.tarvion.postMessage(JSON.stringify({ cmd: 'guess_servers', args: { email: 'a@b.sk' } }))
  ;(await t.until(() => document.querySelector('.sidebar .compose-btn'))).click()
  const body = await t.until(() => document.querySelector('.compose .rte-body'))
  body.innerHTML = 'Rozpísaný text'
  body.dispatchEvent(new Event('input', { bubbles: true }))
  await t.sleep(0)
  await closeWindow()
  const question = await t.until(() => document.querySelector('.confirm'))
  const asked = question.querySelector('h2, #potvrdenie-nadpis')?.textContent ?? ''
  t.button('Späť k správe').click()
  await t.until(() => !document.querySelector('.confirm'))
  await t.beacon('kept', { asked, text: document.querySelector('.compose .rte-body')?.textContent ?? '' })
  // The second close is let through: the window goes, with its exit code 0.
  await closeWindow()
  ;(await t.until(() => t.button('Zavrieť a zahodiť'))).click()
  await new Promise(() => {})
}

const missing = native_window_missing()

describe('unsent text in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const data = { profile: default_profile(), accounts: [ACCOUNT], rows: [], messages: {} }
    const script = native_page_script(data, `http://127.0.0.1:${images.port}`, drive, {}, [CLOSE_NOW])
    run = await run_in_native_window(script, undefined, { env: { TARVION_TEST_CLOSE_AFTER_COMMAND: CLOSE_NOW } })
  })
  after(async () => images?.stop())

  it('closing the window asks; kept, the text stays; let go, the window closes', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
    assert.deepEqual(images.reports['/report/kept'], { asked: 'Zavrieť Tarvion?', text: 'Rozpísaný text' })
  })
})
