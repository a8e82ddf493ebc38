// The calendar view in Chromium against the command layer: the month sheet asks for its range,
// lays out companion and CalDAV events on local days, folds a fifth entry into "+1 ďalšie" and
// opens that day in the day view, where a 15-minute entry stands half an hour high; the month is
// a grid of days a screen reader names by their full dates.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, ax_nodes, open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const pad = (n) => String(n).padStart(2, '0')
const now = new Date()
const ym = `${now.getFullYear()}-${pad(now.getMonth() + 1)}`
const day = (d) => `${ym}-${pad(d)}`
const ev = (id, d, cas, cas_do = '') => ({ id, nazov: `Udalosť ${id}`, datum: day(d), datum_do: '', cas, cas_do, cely_den: false, miesto: '', farba: '' })

describe('calendar view', () => {
  let s, page
  const asked = []
  before(async () => {
    const profile = { ...default_profile(), kabrix: { url: 'https://kabrix.example' }, dav: [{ id: 'd1', calendars: [{ enabled: true }] }] }
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      commands: {
        get_profile: () => profile,
        kabrix_kalendar: (a) => {
          asked.push(['kabrix', a.od, a.do])
          return { udalosti: [ev('1', 10, '08:00'), ev('2', 10, '09:00'), ev('3', 10, '10:00'), ev('4', 10, '11:00'), ev('5', 10, '12:00', '12:15'), ev('6', 12, '12.30', '13.30')], ulohy: [] }
        },
        dav_events: (a) => {
          asked.push(['dav', a.from, a.to])
          return [[{ uid: 'd', calendar: 'Domov', title: 'Dovolenka', date: day(3), date_to: day(6), time: '', time_to: '', all_day: true, color: '#00aa00', location: '' }], []]
        },
      },
    })
    page = s.page
  })
  after(async () => s?.stop())

  it('shows the month with merged sources and opens the day from "+1 ďalšie"', async () => {
    await page.locator('.sidebar .side-item').filter({ hasText: 'Kalendár' }).click()
    const cell = page.locator(`.cal-cell[data-day="${day(10)}"]`)
    await cell.locator('.cal-more').filter({ hasText: '+1 ďalšie' }).waitFor()
    assert.equal(await cell.locator('.cal-entry').count(), 4)
    for (const d of [3, 4, 5, 6]) await page.locator(`.cal-cell[data-day="${day(d)}"] .cal-entry`).filter({ hasText: 'Dovolenka' }).waitFor()
    assert.equal(await page.locator('.cal-entry', { hasText: 'Dovolenka' }).count(), 4)
    assert.ok(asked.some((a) => a[0] === 'kabrix') && asked.some((a) => a[0] === 'dav'))
    await page.screenshot({ path: join(ARTIFACTS, 'calendar-month.png') })
    // Read by ear: a grid of weeks, each day by its full date, today said first.
    const [grid] = await ax_nodes(page, '.cal-month')
    assert.equal(grid.role, 'grid')
    const [today] = await ax_nodes(page, '.cal-cell.today .cal-num')
    const spoken = new Date().toLocaleDateString('sk', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' })
    assert.equal(today.name, `dnes, ${spoken}`)
    assert.deepEqual((await ax_nodes(page, '.cal-cell')).slice(0, 1).map((c) => c.role), ['gridcell'])
    assert.equal(await page.getByRole('searchbox', { name: 'Hľadať v zozname' }).count(), 0, 'no search box of the mail list over the calendar')

    await cell.locator('.cal-more').click()
    const short = page.locator('.cal-timed').filter({ hasText: 'Udalosť 5' })
    await short.waitFor()
    const box = await short.evaluate((el) => [el.style.top, el.style.height])
    assert.deepEqual(box, ['576px', '22px'])
    assert.match(await page.locator('.cal-title').textContent(), new RegExp(`^10\\. – 10\\. `))
  })

  it('draws an entry whose time is written "12.30" in the day and the week view', async () => {
    const errors = []
    page.on('pageerror', (e) => errors.push(e.message))
    const next = page.locator('.cal-head button', { hasText: 'Ďalej' })
    await next.click()
    await next.click()
    const entry = page.locator('.cal-timed').filter({ hasText: 'Udalosť 6' })
    await entry.waitFor()
    assert.deepEqual(await entry.evaluate((el) => [el.style.top, el.style.height]), ['600px', '46px'])
    await page.locator('.cal-views button', { hasText: 'Týždeň' }).click()
    await entry.waitFor()
    assert.equal(await entry.evaluate((el) => el.style.top), '600px')
    assert.deepEqual(errors, [])
  })

  it('lists the events in the agenda and opens the event card', async () => {
    await page.locator('.cal-views button', { hasText: 'Mesiac' }).click()
    await page.locator('.agenda .agenda-event', { hasText: 'Dovolenka' }).waitFor()
    assert.match(await page.locator('.agenda .agenda-event', { hasText: 'Dovolenka' }).textContent(), /celý deň.*Domov/)
    await page.locator(`.cal-cell[data-day="${day(4)}"] .cal-entry`, { hasText: 'Dovolenka' }).click()
    const card = page.getByRole('dialog', { name: 'Dovolenka' })
    await card.waitFor()
    const text = await card.textContent()
    assert.match(text, /Kedy:.* – .* · celý deň/)
    assert.match(text, /Zdroj: Domov/)
    await page.mouse.click(5, 5)
    await card.waitFor({ state: 'detached' })
  })

  it('on a narrow screen the agenda fills the window and its button opens the full calendar', async () => {
    await page.locator('.sidebar .side-item').filter({ hasText: 'Kalendár' }).click()
    await page.setViewportSize({ width: 600, height: 860 })
    try {
      const cal = page.getByRole('region', { name: 'Kalendár' })
      await page.locator('.agenda .agenda-event', { hasText: 'Dovolenka' }).waitFor()
      await cal.waitFor({ state: 'hidden' })
      await page.getByRole('button', { name: 'Otvoriť kalendár (mesiac, týždeň, deň)' }).click()
      await cal.waitFor({ state: 'visible' })
      await page.screenshot({ path: join(ARTIFACTS, 'calendar-narrow.png') })
      await page.locator('.reader-col').getByRole('button', { name: 'Späť' }).first().click()
      await cal.waitFor({ state: 'hidden' })
    } finally {
      await page.setViewportSize({ width: 1400, height: 860 })
    }
  })
})
