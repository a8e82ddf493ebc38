// The demonstration never writes the real settings: a spam rule added while trying the sample
// stays in the page's memory and no set_profile reaches the program.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, settled } from './harness.mjs'
import { watch_requests } from './page_quiet.mjs'

describe('demonstration and the settings', () => {
  let s, page, net
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true })
    page = s.page
    net = watch_requests(page)
  })
  after(async () => s?.stop())

  it('a spam rule from the sample is kept in memory only', async () => {
    await page.locator('.row').first().click()
    await page.locator('.reader-subject').waitFor()
    await page.locator('.reader-col').getByRole('button', { name: 'Spam', exact: true }).first().click()
    await page.getByRole('button', { name: /^Do spamu aj všetky budúce od / }).click()
    await page.getByRole('alertdialog').getByRole('button', { name: 'Do spamu aj budúce' }).click()
    await page.getByRole('alertdialog').waitFor({ state: 'detached' })
    await net.quiet()
    assert.deepEqual(s.target.calls.filter((c) => c.cmd === 'set_profile'), [])
  })
})

describe('demonstration scene "citanie"', () => {
  let s
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true, scena: 'citanie' })
  })
  after(async () => s?.stop())

  it('opens the first row after the first load', async () => {
    const first = await s.page.locator('.row .subject').first().textContent()
    await s.page.locator('.reader-subject').waitFor({ timeout: 5000 })
    assert.equal((await s.page.locator('.reader-subject').textContent()).trim(), first.trim())
  })
})

/** The buttons a row shows open and the direction its face moved (-1 left, 1 right). */
async function open_row(page, n) {
  const row = page.locator('.row').nth(n)
  await row.locator('.swipe-strip .swipe-btn').first().waitFor()
  const actions = await row.locator('.swipe-btn').evaluateAll((bs) => bs.map((b) => b.dataset.action))
  // The face slides open: read where it went, not the first frame of its slide.
  await settled(row.locator('.row-face'))
  const moved = await row.locator('.row-face').evaluate((f) => Math.sign(new DOMMatrix(getComputedStyle(f).transform).m41))
  return { actions, moved, others: await page.locator('.swipe-strip').count() }
}

// The staged states of the remaining scenes, each in its own window (the default swipe settings:
// left a menu of Kôš and Hviezdička, right one action, mark read).
const SCENES = [
  ['potiahnutie', async (page) => assert.deepEqual(await open_row(page, 1), { actions: ['kos', 'hviezdicka', 'viac'], moved: -1, others: 1 })],
  ['potiahnutie-vpravo', async (page) => assert.deepEqual(await open_row(page, 0), { actions: ['prepnut_citanie'], moved: 1, others: 1 })],
  ['nastavenia', async (page) => page.getByRole('dialog', { name: 'Nastavenia' }).waitFor()],
  ['akcie', async (page) => {
    const first = (await page.locator('.row .subject').first().textContent()).trim()
    await page.getByRole('dialog', { name: `Akcie: ${first}` }).waitFor()
  }],
  ['priecinky', async (page) => page.locator('.layout.drawer-open').waitFor()],
]

for (const [scene, check] of SCENES) {
  describe(`demonstration scene "${scene}"`, () => {
    let s
    before(async () => {
      s = await open_session({ stubOnly: true, ukazka: true, scena: scene })
    })
    after(async () => s?.stop())

    it('stages its state after the first load', async () => {
      await check(s.page)
    })
  })
}
