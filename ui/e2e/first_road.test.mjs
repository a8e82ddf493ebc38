// What a new user meets first, on the sample of the demonstration: the avatars of the
// accounts read in both themes, the settings forms put each label above its field, the
// editor's tools are drawn icons, and the footer's build time stays on one line.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { openSettings } from './settings_support.mjs'

/** WCAG contrast of two computed "rgb(…)" colours. */
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const s = v / 255
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4
    })
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl
  }
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}

describe('the first road through the sample', () => {
  let s, page
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true })
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  it('account avatars in the sidebar read at WCAG AA in both themes', async () => {
    for (const theme of ['light', 'dark']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme)
      const pairs = await page.locator('.sidebar .account-row .avatar').evaluateAll((els) =>
        els.map((el) => [getComputedStyle(el).color, getComputedStyle(el).backgroundColor]),
      )
      assert.ok(pairs.length >= 2, 'the sample has accounts')
      for (const [fg, bg] of pairs) assert.ok(contrast(fg, bg) >= 4.5, `${theme}: ${fg} on ${bg} is ${contrast(fg, bg).toFixed(2)}`)
    }
    await page.evaluate(() => document.documentElement.removeAttribute('data-theme'))
  })

  it('the footer build time stays on one line, also in the narrowest sidebar', async () => {
    await page.evaluate(() => document.querySelector('.layout').style.setProperty('--w-side', '180px'))
    const lines = await page.locator('.side-foot .version small').evaluate((el) => {
      const r = document.createRange()
      r.selectNodeContents(el)
      return new Set([...r.getClientRects()].map((q) => Math.round(q.top))).size
    })
    await page.evaluate(() => document.querySelector('.layout').style.removeProperty('--w-side'))
    assert.equal(lines, 1)
  })

  it('the editor link and image tools are drawn icons', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    for (const name of ['Odkaz', 'Vložiť obrázok']) {
      const tool = dialog.getByRole('button', { name, exact: true })
      assert.equal(await tool.locator('svg').count(), 1, name)
      assert.equal((await tool.textContent()).trim(), '', name)
    }
    await dialog.getByRole('button', { name: 'Zahodiť', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
  })

  it('settings forms put each label above its field', async () => {
    await openSettings(page)
    const win = page.locator('.settings-main')
    for (const [section, label] of [['Kontakty a kalendáre', 'Názov'], ['Profil všade', 'Názov tohto zariadenia']]) {
      await page.getByRole('navigation', { name: 'Sekcie nastavení' }).getByText(section, { exact: true }).first().click()
      const box = win.locator('label').filter({ hasText: label }).first()
      await box.waitFor()
      const [l, i] = await box.evaluate((el) => {
        const r = document.createRange()
        r.setStart(el.firstChild, 0)
        r.setEnd(el.firstChild, el.firstChild.textContent.trim().length)
        return [r.getBoundingClientRect(), el.querySelector('input').getBoundingClientRect()].map((q) => ({ left: q.left, bottom: q.bottom, top: q.top }))
      })
      assert.ok(i.top >= l.bottom - 1, `${section}: the field of "${label}" starts below its label`)
      assert.ok(Math.abs(i.left - l.left) < 2, `${section}: the field of "${label}" lines up with its label`)
    }
  })
})
