// The demonstration never writes the real settings: a spam rule added while trying the sample
// stays in the page's memory and no set_profile reaches the program.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'

describe('demonstration and the settings', () => {
  let s, page
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true })
    page = s.page
  })
  after(async () => s?.stop())

  it('a spam rule from the sample is kept in memory only', async () => {
    await page.locator('.row').first().click()
    await page.locator('.reader-subject').waitFor()
    await page.locator('.reader-col').getByRole('button', { name: 'Spam', exact: true }).first().click()
    await page.getByRole('button', { name: /^Do spamu aj všetky budúce od / }).click()
    await page.getByRole('alertdialog').getByRole('button', { name: 'Do spamu aj budúce' }).click()
    await page.getByRole('alertdialog').waitFor({ state: 'detached' })
    await page.waitForTimeout(500)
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
    const first = await s.page.locator('.row .subject').first().textContent({ timeout: 10000 })
    await s.page.locator('.reader-subject').waitFor({ timeout: 5000 })
    assert.equal((await s.page.locator('.reader-subject').textContent()).trim(), first.trim())
  })
})
