// The main window's keys and remembered sort in Chromium: the sort order survives a reload,
// keys are inert while a dialog, sheet or menu is open, u and s act on the selection, ! moves the
// open message to Junk, and a send says "Odoslané" in the fresh skin.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, record_toasts, until, wait_toast } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'
import { watch_requests } from './page_quiet.mjs'

const ROWS = [
  inbox_row(1, 'Najnovšia', '2026-12-10T10:00:00Z', { seen: false }),
  inbox_row(2, 'Stredná', '2026-12-09T10:00:00Z'),
  inbox_row(3, 'Najstaršia', '2026-12-08T10:00:00Z'),
]

describe('main window keys', () => {
  let s, page, net
  const bulks = () => s.target.calls.filter((c) => c.cmd === 'bulk').map((c) => [c.args.action, c.args.refs.map((r) => r.uid ?? r[2]).sort()])
  before(async () => {
    s = await open_session(inbox_options(ROWS, '<p><a href="https://example.org/">odkaz</a></p>', { bulk: (a) => a.refs.length, send_message: () => null, search_contacts: () => [] }))
    page = s.page
    net = watch_requests(page)
    // The page's timers run on Playwright's clock, in step with real time unless a test stops it.
    await page.clock.install()
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  const subjects = () => page.locator('.row .subject').allTextContents()

  it('the sort order survives a restart', async () => {
    await page.getByTitle('Radenie a filter podľa času').click()
    await page.locator('.sort-menu').getByText('najstaršie').click()
    assert.deepEqual(await subjects(), ['Najstaršia', 'Stredná', 'Najnovšia'])
    await page.reload()
    await page.locator('.row').first().waitFor()
    assert.deepEqual(await subjects(), ['Najstaršia', 'Stredná', 'Najnovšia'])
    await page.getByTitle('Radenie a filter podľa času').click()
    await page.locator('.sort-menu').getByText('najnovšie').click()
    await page.getByTitle('Radenie a filter podľa času').click()
    assert.deepEqual(await subjects(), ['Najnovšia', 'Stredná', 'Najstaršia'])
  })

  it('keys do nothing while a menu or the link sheet is open', async () => {
    await page.locator('.row').filter({ hasText: 'Stredná' }).click()
    await page.locator('.reader-subject').waitFor()
    await page.locator('.reader-subject').click()
    await page.getByRole('button', { name: 'Spam', exact: true }).click()
    await page.getByRole('button', { name: 'Do spamu', exact: true }).waitFor()
    await page.keyboard.press('e')
    await page.keyboard.press('u')
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: 'Do spamu', exact: true }).waitFor({ state: 'detached' })
    await page.frameLocator('.reader-mail').locator('a').click({ button: 'right' })
    const sheet = page.getByRole('dialog', { name: 'Odkaz' })
    await sheet.waitFor()
    for (const k of ['e', 's', '!', 'j']) await page.keyboard.press(k)
    await net.quiet()
    assert.deepEqual(bulks(), [])
    assert.match(await page.locator('.reader-subject').textContent(), /Stredná/)
    await page.keyboard.press('Escape')
    await sheet.waitFor({ state: 'detached' })
  })

  it('u and s act on the open message, and on the selection when there is one', async () => {
    await page.locator('.reader-subject').click()
    await page.keyboard.press('u')
    await page.keyboard.press('s')
    await until(() => bulks().length >= 2)
    assert.deepEqual(bulks(), [['unseen', [2]], ['flag', [2]]])
    await page.locator('.row').filter({ hasText: 'Najnovšia' }).locator('.pick').click()
    await page.locator('.row').filter({ hasText: 'Najstaršia' }).locator('.pick').click()
    await page.locator('.reader-subject').click()
    await page.keyboard.press('u')
    await until(() => bulks().length >= 3)
    assert.deepEqual(bulks()[2], ['unseen', [1, 3]])
  })

  it('! moves the open message to Junk', async () => {
    await page.keyboard.press('Escape')
    await page.locator('.row').filter({ hasText: 'Stredná' }).click()
    await page.locator('.reader-subject').click()
    const before = bulks().length
    // The page's time stands until the toast is seen, which a busy machine can delay past the
    // undo time.
    await page.clock.pauseAt(Date.now() + 1000)
    await page.keyboard.press('!')
    // A move that can be taken back: "Späť" first, the server when its time is up.
    await page.locator('.undo-toast').filter({ hasText: 'Do spamu: 1' }).waitFor()
    assert.equal(bulks().length, before)
    await page.clock.runFor(6000)
    await page.clock.resume()
    await until(() => bulks().length > before)
    assert.deepEqual(bulks().at(-1), ['junk', [2]])
  })

  it('a sent message says "Odoslané" in the fresh skin, without the flight', async () => {
    await record_toasts(page)
    await page.keyboard.press('c')
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    await dialog.locator('.address-input input').first().fill('jan@example.org,')
    await dialog.locator('#compose-subject').fill('Ahoj')
    await dialog.getByRole('button', { name: 'Odoslať', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    await wait_toast(page, 'Odoslané')
    assert.equal(await page.locator('.send-flight').count(), 0)
  })
})
