// The notifications view through the real program against the stub platform: after pairing,
// opening the view lists the platform's bell, an entry's task link opens the work item and a
// related ticket opens from it. An entry the platform adds later is new to the program once:
// the view's own load raises its toast, because the view, the timers and the window focus
// share one loader. Needs TARVION_BIN.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, add_unreachable_account, record_toasts, use_full_browser, wait_toast } from './harness.mjs'
import { open_platform_session, pair } from './kabrix_platform.mjs'

// The toast follows the desktop notes, which ask the engine's notification permission first.
use_full_browser()

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

describe('companion notifications view', { skip }, () => {
  let session, platform, page
  before(async () => {
    // The views show only with a mail account; servers nobody answers are enough here.
    session = await open_platform_session((p) => add_unreachable_account(p, 'Pošta', 'posta'))
    platform = session.platform
    page = session.page
  })
  after(async () => session?.stop())

  it('lists the bell after pairing and opens the linked task and its ticket', async () => {
    const d = await pair(page, platform)
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).first().click()
    await d.waitFor({ state: 'detached' })

    const side = page.locator('.sidebar')
    await side.getByRole('button', { name: /Upozornenia/ }).click()
    // The list may be drawn again by the window's own load meanwhile: wait for the row with
    // its text rather than read a row that can be replaced under the read.
    const row = page.locator('.notif-row', { hasText: 'Nová úloha' }).filter({ hasText: 'Poslať ponuku' })
    await row.waitFor()
    await side.getByRole('button', { name: /Upozornenia/ }).locator('.count', { hasText: '1' }).waitFor()

    await row.click()
    const detail = page.getByRole('article', { name: 'Upozornenie' })
    await detail.getByText('Úloha #42').waitFor()
    await detail.locator('.notif-rows', { hasText: 'Beta s.r.o.' }).waitFor()
    await detail.getByText('Komentáre (1)').waitFor()
    await detail.getByText('Ponuka je hotová').waitFor()
    await page.screenshot({ path: join(ARTIFACTS, 'notifications-kabrix.png') })

    await detail.getByRole('button', { name: /Dopyt/ }).click()
    await detail.getByText('Tiket #7').waitFor()
    const items = (await platform.requests()).filter((r) => r.path.startsWith('/api/tarvion/polozka?'))
    const asked = items.map((r) => Object.fromEntries(new URL(r.path, platform.url).searchParams))
    assert.deepEqual(asked.map((q) => [q.typ, q.id]), [['task', '42'], ['ticket', '7']])
  })

  it('an entry added later is new once: the view shows it and its toast comes with it', async () => {
    const entry = (id, nazov, text) => ({
      id, nova: false, zdroj: 'Kabrix', cudzi: false, partner_id: null, typ: 'task', nazov, text,
      odkaz: `${platform.url}/ulohy?task=${id}`, ikona: 'task', cas: '2026-01-05T09:00:00Z',
    })
    // Every later load answers both entries; only the first one that sees 91 marks it new.
    await platform.reply({
      method: 'GET', path: '/api/tarvion/notifikacie', prefix: true, status: 200,
      body: { max_id: 91, notifikacie: [entry(91, 'Zmienka v tikete', 'Pozri si to'), entry(90, 'Nová úloha', 'Poslať ponuku')] },
    })
    await record_toasts(page)
    const side = page.locator('.sidebar')
    await side.getByRole('button', { name: 'Kontakty' }).click()
    await side.getByRole('button', { name: /Upozornenia/ }).click()
    await page.locator('.notif-row', { hasText: 'Zmienka v tikete' }).waitFor()
    await wait_toast(page, 'Zmienka v tikete')
    assert.equal(await page.locator('.notif-row').count(), 2)
    await side.getByRole('button', { name: /Upozornenia/ }).locator('.count', { hasText: '2' }).waitFor()
  })
})
