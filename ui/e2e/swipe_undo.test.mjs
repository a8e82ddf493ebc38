// Swiping message rows in Chromium with touch and touchpad emulation: a full swipe archives
// after the undo time, "Späť" brings the row back and sends nothing, and hiding the page sends
// the pending action at once.
import { after, before, beforeEach, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, open_session, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const summary = (uid, subject) => ({
  account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Eva', from_email: 'eva@firma.example',
  date: new Date().toISOString(), seen: true, flagged: false, snippet: '', size: 1000, has_attachments: false,
  message_id: `<s${uid}@firma.example>`, thread_id: `<s${uid}@firma.example>`,
})
const ROWS = [summary(1, 'Prvá'), summary(2, 'Druhá'), summary(3, 'Tretia')]
// The left push is a menu whose first button, and full swipe, archives.
const PROFILE = default_profile()
PROFILE.appearance = { ...(PROFILE.appearance ?? {}), swipe_left: 'ponuka:archiv,kos|prva' }

describe('swipe and undo', () => {
  let s, page, cdp
  const bulks = () => s.target.calls.filter((c) => c.cmd === 'bulk')

  before(async () => {
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], rows: ROWS, commands: {
      get_profile: () => PROFILE,
      list_folders: () => ({
        folders: [
          { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 3 },
          { name: 'Projekty', display: 'Projekty', delimiter: '/', role: '', unread: 0, total: 0 },
        ],
        offline: null,
      }),
    } })
    page = s.page
    // The page's timers run on Playwright's clock, in step with real time until a test jumps it.
    await page.clock.install()
    cdp = await page.context().newCDPSession(page)
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 })
  })
  after(async () => s?.stop())
  beforeEach(async () => {
    s.target.calls.length = 0
    await page.reload()
    await page.locator('.row').nth(2).waitFor()
  })

  async function touch_swipe(row, dx) {
    const box = await row.boundingBox()
    const y = box.y + box.height / 2
    const x0 = box.x + box.width / 2
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x0, y }] })
    for (let i = 1; i <= 10; i++)
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x0 + (dx * i) / 10, y }] })
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] })
  }
  // A touchpad swipe ends a moment after its last scroll event: the row then snaps open on its
  // buttons with a transition (the drag before it has none).
  const snapped = (row) => row.locator('.row-face[style*="transition"]').waitFor()

  it('a full touch swipe to the left archives the row after five seconds', async () => {
    const row = page.locator('.row').filter({ hasText: 'Druhá' })
    const box = await row.boundingBox()
    await touch_swipe(row, -box.width * 0.7)
    await page.getByRole('status').filter({ hasText: 'Archivované' }).waitFor()
    await row.waitFor({ state: 'detached' })
    assert.deepEqual(bulks(), [])
    await page.screenshot({ path: join(ARTIFACTS, 'swipe-undo.png') })
    await page.getByRole('status').filter({ hasText: 'Archivované' }).waitFor({ state: 'detached', timeout: 8000 })
    await until(() => bulks().length > 0)
    assert.equal(bulks().length, 1)
    assert.equal(bulks()[0].args.action, 'archive')
    assert.deepEqual(bulks()[0].args.refs.map((r) => r.uid), [2])
  })

  it('"Späť" restores the row and sends nothing', async () => {
    const row = page.locator('.row').filter({ hasText: 'Prvá' })
    const box = await row.boundingBox()
    await touch_swipe(row, -box.width * 0.7)
    const toast = page.getByRole('status').filter({ hasText: 'Archivované' })
    // Drawn like every other toast: a pill at the foot of the window, not text in a corner.
    // The live region holds the place at the foot; the pill inside it is the undo line.
    const look = await toast.evaluate((el) => {
      const pill = getComputedStyle(el.querySelector('.undo-toast'))
      return { position: getComputedStyle(el).position, background: pill.backgroundColor !== 'rgba(0, 0, 0, 0)', round: pill.borderRadius !== '0px' }
    })
    assert.deepEqual(look, { position: 'fixed', background: true, round: true })
    await toast.getByRole('button', { name: 'Späť' }).click()
    await row.waitFor()
    await page.clock.fastForward(6000)
    assert.deepEqual(await page.locator('.row .subject').allTextContents(), ['Prvá', 'Druhá', 'Tretia'])
    // A later swipe of the same kind, past its undo time too: once it is sent, the undone one
    // would have been sent before it.
    const later = page.locator('.row').filter({ hasText: 'Tretia' })
    await touch_swipe(later, -(await later.boundingBox()).width * 0.7)
    await later.waitFor({ state: 'detached' })
    await page.clock.fastForward(6000)
    await until(() => bulks().length > 0)
    assert.deepEqual(bulks().map((c) => c.args.refs.map((r) => r.uid)), [[3]])
  })

  it('a touchpad swipe opens the buttons; a full one followed by hiding the page sends at once', async () => {
    const row = page.locator('.row').filter({ hasText: 'Tretia' })
    const box = await row.boundingBox()
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.wheel(100, 0)
    await page.locator('.swipe-btn[data-action="archiv"]').waitFor()
    assert.equal(await page.locator('.swipe-btn').count(), 3)
    await snapped(row)
    for (let i = 0; i < 6; i++) await page.mouse.wheel(60, 0)
    await page.getByRole('status').filter({ hasText: 'Archivované' }).waitFor()
    assert.deepEqual(bulks(), [])
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' })
      document.dispatchEvent(new Event('visibilitychange'))
    })
    await page.waitForFunction(() => true)
    await until(() => bulks().length > 0)
    assert.equal(bulks().length, 1)
    assert.deepEqual(bulks()[0].args.refs.map((r) => r.uid), [3])
  })

  it('leaving the page (pagehide) sends the pending archive before the page goes', async () => {
    const row = page.locator('.row').filter({ hasText: 'Druhá' })
    const box = await row.boundingBox()
    await touch_swipe(row, -box.width * 0.7)
    await page.getByRole('status').filter({ hasText: 'Archivované' }).waitFor()
    assert.deepEqual(bulks(), [])
    // A real unload: the page navigates away, as when the tab or the browser window closes.
    await page.goto('about:blank')
    await until(() => bulks().length > 0)
    assert.equal(bulks().length, 1)
    assert.deepEqual(bulks()[0].args.refs.map((r) => r.uid), [2])
    await page.goBack()
  })

  it('the context menu closes an open swipe before the sheet opens', async () => {
    const row = page.locator('.row').filter({ hasText: 'Prvá' })
    const box = await row.boundingBox()
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.wheel(100, 0)
    await page.locator('.swipe-btn[data-action="archiv"]').waitFor()
    await snapped(row)
    await row.click({ button: 'right' })
    await page.getByRole('dialog', { name: 'Akcie: Prvá' }).waitFor()
    await page.locator('.swipe-strip').waitFor({ state: 'detached' })
    assert.equal(await row.locator('.row-face').evaluate((el) => el.style.transform || 'none'), 'none')
  })

  it('with reduced motion the row moves without its transition', async () => {
    await page.emulateMedia({ reducedMotion: 'reduce' })
    try {
      const row = page.locator('.row').filter({ hasText: 'Tretia' })
      const box = await row.boundingBox()
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
      await page.mouse.wheel(100, 0)
      await page.locator('.swipe-btn[data-action="archiv"]').waitFor()
      // Past the pause that ends a touchpad swipe: the row has snapped open on its buttons.
      await page.clock.runFor(300)
      const face = row.locator('.row-face')
      assert.match(await face.evaluate((el) => el.style.transform), /translateX\(-/)
      assert.equal(await face.evaluate((el) => el.style.transition), '')
      assert.equal(await face.evaluate((el) => getComputedStyle(el).transitionDuration), '0s')
    } finally {
      await page.emulateMedia({ reducedMotion: 'no-preference' })
    }
  })

  it('the action sheet moves a row after the undo time; its move mode leaves out the own folder', async () => {
    const row = page.locator('.row').filter({ hasText: 'Druhá' })
    await row.click({ button: 'right' })
    const sheet = page.getByRole('dialog', { name: 'Akcie: Druhá' })
    await sheet.getByRole('button', { name: 'Presunúť do priečinka…' }).click()
    const items = await sheet.locator('.sheet-item').allTextContents()
    assert.deepEqual(items.map((t) => t.trim()), ['Projekty', 'Zrušiť'])
    await sheet.getByRole('button', { name: 'Projekty' }).click()
    await page.getByRole('status').filter({ hasText: 'Presunuté do „Projekty“' }).waitFor()
    await row.waitFor({ state: 'detached' })
    const moves = () => s.target.calls.filter((c) => c.cmd === 'move_message')
    assert.deepEqual(moves(), [])
    await until(() => moves().length > 0)
    assert.deepEqual(moves().map((c) => [c.args.uid, c.args.target]), [[2, 'Projekty']])
  })
})
