// Searching without accents in the demonstration, where the page answers the searches
// itself: the message list's filter, the contacts view and the address suggestions of the
// composer find "Týždenná", "Kováčová" when typed plain, as the program's own search does.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'

describe('searching without accents', () => {
  let s, page
  before(async () => {
    s = await open_session({ stubOnly: true, ukazka: true })
    page = s.page
  })
  after(async () => s?.stop())

  it('the list filter folds accents and case', async () => {
    await page.locator('.row').first().waitFor()
    await page.locator('#search').fill('TYZDENNA zaloha')
    await page.locator('.row', { hasText: 'Týždenná záloha je hotová' }).waitFor()
    assert.equal(await page.locator('.row').count(), 1)
    await page.locator('#search').fill('')
  })

  it('the contacts view and the address suggestions find "kovacova"', async () => {
    await page.locator('.sidebar .side-item').filter({ hasText: 'Kontakty' }).click()
    await page.locator('#search').fill('kovacova')
    await page.locator('.contact-row', { hasText: 'Zuzana Kováčová' }).waitFor()
    assert.equal(await page.locator('.contact-row').count(), 1)

    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    await dialog.locator('.address-input input').first().pressSequentially('kovac')
    await dialog.getByRole('option', { name: /Zuzana Kováčová/ }).waitFor()
  })
})
