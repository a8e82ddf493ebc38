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
    it('a focus ring that stands out on every stop of the main window', async () => {
      await page.locator('.row').first().focus()
      assert.deepEqual(await ring_faults(page, 30), [])
      await page.locator('.row').first().focus()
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
