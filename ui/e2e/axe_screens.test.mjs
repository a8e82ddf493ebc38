// The accessibility engine on every screen, menu and dialog (the main window, an open message
// with its menus, the composer with its later-send menu, the settings window's sections, the
// account dialog, the key list, the calendar), in the light and the dark palette: no critical
// or serious finding.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { axe_findings, open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const MORE = { snippet: 'Ahoj, posielam podklady na stretnutie.' }
const ROWS = [
  inbox_row(1, 'Porada v piatok', '2026-12-10T10:00:00Z', { ...MORE, from_name: 'Eva Nováková', seen: false, has_attachments: true }),
  inbox_row(2, 'Faktúra 12/2026', '2026-12-09T10:00:00Z', { ...MORE, from_name: 'Žofia Šťastná', flagged: true }),
  inbox_row(3, 'Výlet', '2026-12-08T10:00:00Z', MORE),
]
const HTML = '<p>Ahoj, posielam podklady.</p><p><a href="https://example.org/program">Program</a></p>'
const findings = axe_findings
// Settings with something in each section's lists: a group, a mail rule, a spam rule.
const PROFILE = {
  ...default_profile(),
  groups: [{ id: 'g1', name: 'Firma', color: '#1E3A6E' }],
  account_groups: { 'ja@firma.example': 'g1' },
  rules: [{ id: 'r1', name: 'Newslettre', enabled: true, field: 'from', contains: 'newsletter', action: 'archive' }],
  spam: { pravidla: [{ id: 's1', druh: 'blok', hodnota: '@spam.example', ucet: '', vytvorene: '2026-01-01T00:00:00Z' }], skore: true, prah: 5 },
  dav: [{ id: 'd1', name: 'Domov', calendars: [{ href: '/c', name: 'Domov', enabled: true }], addressbooks: [] }],
}

/**
 * The control that has the focus, when its ring is missing, thinner than 2 px or under 3:1
 * against what lies around it (the focus appearance of WCAG 2.2): "name: why"; else null. A
 * field whose frame draws the ring for it (:focus-within) is judged by that frame.
 */
function ring_fault() {
  const el = document.activeElement
  if (!el || el === document.body) return null
  const name = (el.getAttribute('aria-label') || el.textContent?.trim().slice(0, 24) || el.tagName).trim()
  const rgba = (text) => {
    const srgb = text.match(/color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)(?: \/ ([\d.]+))?\)/)
    if (srgb) return [+srgb[1] * 255, +srgb[2] * 255, +srgb[3] * 255, srgb[4] === undefined ? 1 : +srgb[4]]
    const n = text.match(/[\d.]+/g)?.map(Number) ?? [0, 0, 0, 0]
    return [n[0], n[1], n[2], n[3] === undefined ? 1 : n[3]]
  }
  const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3]))
  const lum = (c) =>
    c.map((v) => ((v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0)
  let holder = el
  for (let up = 0; holder && up < 4 && getComputedStyle(holder).outlineStyle === 'none'; up++) holder = holder.parentElement
  if (!holder || getComputedStyle(holder).outlineStyle === 'none') return `${name}: no ring`
  const style = getComputedStyle(holder)
  if (parseFloat(style.outlineWidth) < 2) return `${name}: ${style.outlineWidth}`
  let back = [255, 255, 255]
  const layers = []
  for (let at = holder.parentElement; at; at = at.parentElement) {
    const c = rgba(getComputedStyle(at).backgroundColor)
    if (c[3] > 0) layers.push(c)
    if (c[3] >= 1) break
  }
  for (const c of layers.reverse()) back = over(c, back)
  const ring = over(rgba(style.outlineColor), back)
  const [a, b] = [lum(ring), lum(back)].sort((x, y) => y - x)
  const ratio = (a + 0.05) / (b + 0.05)
  return ratio < 3 ? `${name}: ${ratio.toFixed(2)}:1` : null
}

/** The ring faults met on `presses` Tab stops from where the focus is. */
async function ring_faults(page, presses) {
  const out = new Set()
  for (let i = 0; i < presses; i++) {
    await page.keyboard.press('Tab')
    const fault = await page.evaluate(ring_fault)
    if (fault) out.add(fault)
  }
  return [...out]
}

for (const scheme of ['light', 'dark']) {
  describe(`accessibility of the four screens (${scheme})`, () => {
    let s, page
    before(async () => {
      s = await open_session({
        ...inbox_options(ROWS, HTML, { search_contacts: () => [], get_profile: () => PROFILE, guess_servers: () => null, dav_events: () => [[], []] }),
        onPage: (p) => p.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' }),
      })
      page = s.page
      await page.locator('.row').first().waitFor()
    })
    after(async () => s?.stop())

    it('the main window', async () => {
      assert.deepEqual(await findings(page), [])
      // A name the engine accepts can still be a lone symbol a screen reader reads as "ellipsis";
      // one account's folder shows the list's menu too.
      await page.locator('.sidebar .side-item.folder').first().click()
      await page.locator('.list-head .menu-wrap').first().waitFor()
      const symbols = await page.locator('button:visible').evaluateAll((els) =>
        els
          .map((el) => (el.getAttribute('aria-label') ?? (el.textContent?.trim() || el.getAttribute('title')) ?? '').trim())
          .filter((name) => !/\p{L}/u.test(name)),
      )
      assert.deepEqual(symbols, [])
    })
    it('a focus ring that stands out on every stop of the main window', async () => {
      await page.locator('.row').first().focus()
      assert.deepEqual(await ring_faults(page, 30), [])
      await page.locator('.row').first().focus()
    })
    it('an open message, its snooze and spam menus, the sort menu with its dates', async () => {
      await page.locator('.row').filter({ hasText: 'Porada' }).click()
      await page.locator('.reader-subject').waitFor()
      assert.deepEqual(await findings(page), [])
      await page.keyboard.press('h')
      await page.locator('.reader-toolbar input[type="datetime-local"]').waitFor()
      assert.deepEqual(await findings(page), [], 'snooze menu')
      await page.keyboard.press('h')
      await page.getByRole('button', { name: 'Radenie a filter podľa času' }).click()
      await page.locator('.sort-menu').getByText('rozsah').click()
      const sorting = await findings(page)
      await page.getByRole('button', { name: 'Radenie a filter podľa času' }).click()
      await page.locator('.sort-menu').waitFor({ state: 'detached' })
      assert.deepEqual(sorting, [], 'sort menu')
    })
    it('the key list', async () => {
      await page.locator('.row').first().focus()
      await page.keyboard.press('?')
      const keys = page.getByRole('dialog', { name: 'Klávesy' })
      await keys.waitFor()
      const found = await findings(page)
      await page.keyboard.press('Escape')
      await keys.waitFor({ state: 'detached' })
      assert.deepEqual(found, [])
    })
    it('the calendar', async () => {
      await page.locator('.sidebar').getByRole('button', { name: 'Kalendár' }).click()
      const full = page.getByRole('button', { name: /Celý kalendár|Otvoriť kalendár/ })
      if (await full.count()) await full.first().click()
      try {
        await page.locator('.cal-month').waitFor()
        assert.deepEqual(await findings(page), [])
      } finally {
        await page.locator('.sidebar').getByRole('button', { name: 'Všetky doručené' }).click()
        await page.locator('.row').first().waitFor()
      }
    })
    it('the other views, a folder with its ⋯ menu, and the move dialog', async () => {
      const side = page.locator('.sidebar')
      const found = []
      for (const name of ['S hviezdičkou', 'Kontakty', 'Odložené']) {
        await side.getByRole('button', { name, exact: true }).click()
        await side.locator('.side-item[aria-current]').filter({ hasText: name }).waitFor()
        await page.waitForTimeout(200)
        for (const f of await findings(page)) found.push(`${name}: ${f}`)
      }
      await side.locator('.side-item.folder').first().click()
      await page.locator('.row').first().waitFor()
      await page.getByRole('button', { name: 'Ďalšie akcie' }).click()
      for (const f of await findings(page)) found.push(`⋯ menu: ${f}`)
      await page.getByRole('button', { name: 'Ďalšie akcie' }).click()
      await page.locator('.row').first().click()
      await page.locator('.reader-subject').waitFor()
      await page.getByRole('button', { name: 'Presunúť do priečinka' }).click()
      const move = page.getByRole('dialog').last()
      await move.waitFor()
      for (const f of await findings(page)) found.push(`move dialog: ${f}`)
      await page.keyboard.press('Escape')
      await side.getByRole('button', { name: 'Všetky doručené' }).click()
      await page.locator('.row').first().waitFor()
      assert.deepEqual(found, [])
    })
    it('the composer and its later-send menu', async () => {
      await page.locator('.row').first().focus()
      await page.keyboard.press('c')
      const dialog = page.getByRole('dialog', { name: 'Nová správa' })
      await dialog.waitFor()
      const found = await findings(page)
      // The later-send menu opens once there is someone to send to.
      await page.keyboard.type('eva@example.org')
      await dialog.getByRole('textbox', { name: 'Predmet' }).fill('Porada')
      await dialog.getByRole('button', { name: 'Odoslať neskôr' }).click()
      for (const f of await findings(page)) found.push(`later-send menu: ${f}`)
      await dialog.getByRole('button', { name: 'Odoslať neskôr' }).click()
      await dialog.getByRole('button', { name: 'Zahodiť' }).click()
      await dialog.getByRole('button', { name: 'Naozaj zahodiť?' }).click()
      await dialog.waitFor({ state: 'detached' })
      assert.deepEqual(found, [])
    })
    it('the settings window, each section, and the account dialog over it', async () => {
      await page.getByRole('button', { name: 'Nastavenia' }).click()
      const settings = page.getByRole('dialog', { name: 'Nastavenia' })
      await settings.waitFor()
      assert.deepEqual(await findings(page), [])
      const found = []
      const items = settings.locator('.settings-nav-item')
      for (let i = 0; i < (await items.count()); i++) {
        const item = items.nth(i)
        await item.click()
        await settings.locator('.settings-nav-item[aria-current]').filter({ hasText: (await item.textContent()).trim() }).waitFor()
        const name = await settings.locator('.settings-main h2').first().textContent()
        for (const f of await findings(page)) found.push(`${name}: ${f}`)
      }
      assert.deepEqual(found, [])
      await settings.locator('.settings-nav-item').filter({ hasText: 'Účty' }).click()
      await settings.getByRole('button', { name: /Pridať poštový účet/ }).click()
      const account = page.getByRole('dialog', { name: 'Pridať účet' })
      await account.waitFor()
      await account.getByRole('button', { name: /Servery/ }).click()
      assert.deepEqual(await findings(page), [], 'account dialog')
    })
  })
}
