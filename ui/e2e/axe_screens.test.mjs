// The accessibility engine on the four screens a user meets first (the main window, an open
// message, the composer, the settings window), in the light and the dark palette: no critical
// or serious finding.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

const MORE = { snippet: 'Ahoj, posielam podklady na stretnutie.' }
const ROWS = [
  inbox_row(1, 'Porada v piatok', '2026-12-10T10:00:00Z', { ...MORE, from_name: 'Eva Nováková', seen: false, has_attachments: true }),
  inbox_row(2, 'Faktúra 12/2026', '2026-12-09T10:00:00Z', { ...MORE, from_name: 'Žofia Šťastná', flagged: true }),
  inbox_row(3, 'Výlet', '2026-12-08T10:00:00Z', MORE),
]
const HTML = '<p>Ahoj, posielam podklady.</p><p><a href="https://example.org/program">Program</a></p>'

/** The critical and serious findings on the page, one line each. */
async function findings(page) {
  // Evaluated by the test's driver, as the page's policy lets no script in that the program did not ship.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE)
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }))
  return result.violations
    // Text outside the three panes' landmarks is lost to a screen reader's landmark keys.
    .filter((v) => v.impact === 'critical' || v.impact === 'serious' || v.id === 'region')
    .flatMap((v) => v.nodes.map((n) => `${v.impact} ${v.id}: ${n.target.join(' ')}`))
}

for (const scheme of ['light', 'dark']) {
  describe(`accessibility of the four screens (${scheme})`, () => {
    let s, page
    before(async () => {
      s = await open_session({
        ...inbox_options(ROWS, HTML, { search_contacts: () => [] }),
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
    it('an open message', async () => {
      await page.locator('.row').filter({ hasText: 'Porada' }).click()
      await page.locator('.reader-subject').waitFor()
      assert.deepEqual(await findings(page), [])
    })
    it('the composer', async () => {
      await page.keyboard.press('c')
      const dialog = page.getByRole('dialog', { name: 'Nová správa' })
      await dialog.waitFor()
      assert.deepEqual(await findings(page), [])
      await page.keyboard.press('Escape')
      await dialog.waitFor({ state: 'detached' })
    })
    it('the settings window', async () => {
      await page.getByRole('button', { name: 'Nastavenia' }).click()
      await page.getByRole('dialog', { name: 'Nastavenia' }).waitFor()
      assert.deepEqual(await findings(page), [])
    })
  })
}
