// The layout rules at the widths that change them: from 761 to 1560 px the reader toolbar shows
// icons without labels; at most 760 px the toolbar sits at the bottom with 44 px targets, without
// chip, size and steps, and a top bar carries "Späť" and the steps.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { launch_browser, settled, start_target } from './harness.mjs'

async function reader_at(target, width, height = 800) {
  const browser = await launch_browser({ width, height })
  const page = await browser.context.newPage()
  await page.goto(target.url)
  await page.getByRole('button', { name: 'Vyskúšať ukážku' }).first().click()
  await page.locator('.row').first().click()
  await page.locator('.reader-toolbar').waitFor()
  return { browser, page }
}

const toolbar = (page) =>
  page.locator('.reader-toolbar').evaluate((t) => {
    const shown = (e) => !!e && getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0
    const archive = [...t.querySelectorAll('.btn')].find((b) => (b.title ?? '').startsWith('Archivovať'))
    const r = t.getBoundingClientRect()
    return {
      label: shown(archive?.querySelector('.lbl')),
      icon: shown(archive?.querySelector('.icon')),
      bottom: Math.round(innerHeight - r.bottom),
      chip: shown(t.querySelector('.pill')),
      steps: shown(t.querySelector('[aria-label^="Ďalšia"]')),
      target: Math.round(archive.getBoundingClientRect().height),
    }
  })

describe('layout widths', () => {
  let target
  before(async () => {
    target = await start_target({ stubOnly: true })
  })
  after(async () => target?.stop())

  for (const [width, label] of [[1700, true], [1560, false], [1000, false]]) {
    it(`${width} px: toolbar labels ${label ? 'shown' : 'hidden'}`, async () => {
      const { browser, page } = await reader_at(target, width)
      try {
        const t = await toolbar(page)
        assert.equal(t.label, label)
        assert.equal(t.icon, true)
      } finally {
        await browser.close()
      }
    })
  }

  it('700 px: the toolbar at the bottom with 44 px targets, the top bar with Späť and the steps', async () => {
    const { browser, page } = await reader_at(target, 700)
    try {
      const t = await toolbar(page)
      assert.deepEqual({ bottom: t.bottom, chip: t.chip, steps: t.steps, label: t.label }, { bottom: 0, chip: false, steps: false, label: true })
      assert.ok(t.target >= 44, `${t.target} px`)
      const top = page.locator('.reader-top')
      await top.getByRole('button', { name: 'Späť' }).waitFor()
      assert.equal(await top.locator('[aria-label^="Ďalšia"]').isVisible(), true)
      await page.locator('.reader-toolbar').getByRole('button', { name: 'Spam', exact: true }).click()
      const menu = page.locator('.reader-toolbar .menu')
      await settled(menu)
      const box = await menu.boundingBox()
      assert.ok(box.y >= 0 && box.y + box.height <= 800, 'the menu opens upwards, on screen')
    } finally {
      await browser.close()
    }
  })
})
