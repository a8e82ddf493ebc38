// The companion platform section through the real program against the stub platform: the
// pairing code is typed in lower case and sent upper case, a 7-character code keeps pairing
// off, the status and the devices come after pairing, the last firm cannot be turned off, and
// this device is unpaired through the armed second click. Needs TARVION_BIN.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS } from './harness.mjs'
import { PAIRING_CODE as CODE, open_platform_session } from './kabrix_platform.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

describe('companion platform section', { skip }, () => {
  let session, platform, page
  before(async () => {
    session = await open_platform_session()
    platform = session.platform
    page = session.page
  })
  after(async () => session?.stop())

  it('pairs, shows the connection and devices, and unpairs this device on the second click', async () => {
    await page.getByRole('button', { name: 'Nastavenia' }).click()
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="kabrix"]').click()
    await d.locator('.settings-head h2', { hasText: 'Kabrix' }).waitFor()

    // An app host of a domain turns into its api host when the field is left.
    await d.locator('.kabrix-url').fill('https://app.firma.test/prihlasenie')
    await d.locator('.kabrix-code').click()
    assert.equal(await d.locator('.kabrix-url').inputValue(), 'https://api.firma.test')

    await d.locator('.kabrix-url').fill(platform.url)
    await d.locator('.kabrix-code').pressSequentially('abcd123')
    assert.equal(await d.locator('.kabrix-pair-btn').isDisabled(), true)
    await d.locator('.kabrix-code').pressSequentially('4')
    assert.equal(await d.locator('.kabrix-code').inputValue(), CODE)
    await d.locator('.kabrix-device').fill('Notebook')
    await d.locator('.kabrix-code').press('Enter')

    await d.locator('.kabrix-ok', { hasText: 'Spárované. Token je v Kľúčenke tohto zariadenia.' }).waitFor()
    await d.locator('.kabrix-connection', { hasText: 'Spojenie funguje (Jana Testová)' }).waitFor()
    assert.equal(await d.locator('.kabrix-pair').count(), 0)
    const row = d.locator('.kabrix-device-row', { hasText: 'Tento počítač' })
    await row.getByText('toto zariadenie').waitFor()
    const pairing = (await platform.requests()).find((r) => r.path === '/api/tarvion/parovanie')
    assert.deepEqual(JSON.parse(pairing.body), { kod: CODE, zariadenie: 'Notebook' })

    // Both firms are on while the list is empty; the last one on cannot be turned off.
    await d.getByRole('button', { name: 'Beta s.r.o.' }).click()
    await d.locator('.kabrix-ok', { hasText: 'Výber firiem uložený, kontakty obnovené.' }).waitFor()
    // The window's own timers poll the platform meanwhile; what matters is that the refused
    // choice reloads no contacts.
    const contactLoads = async () => (await platform.requests()).filter((r) => /\/kontakty(\?|$)/.test(r.path)).length
    const before = await contactLoads()
    await d.getByRole('button', { name: 'Firma #3' }).click()
    await d.locator('.kabrix-err', { hasText: 'Aspoň jedna firma musí ostať zapnutá.' }).waitFor()
    assert.equal(await contactLoads(), before)

    await row.getByRole('button', { name: 'Odpárovať' }).click()
    await row.getByRole('button', { name: 'Naozaj odpárovať a vyčistiť' }).waitFor()
    await row.getByRole('checkbox').uncheck()
    await page.screenshot({ path: join(ARTIFACTS, 'kabrix-armed.png') })
    await row.getByRole('button', { name: 'Naozaj odpárovať (účty nechať)' }).click()
    await d.locator('.kabrix-ok', { hasText: 'Toto zariadenie je odpárované. Účty a správy ostali.' }).waitFor()
    await d.locator('.kabrix-pair').waitFor()
    assert.ok((await platform.requests()).some((r) => r.method === 'DELETE' && r.path === '/api/tarvion/moje-zariadenia/1'))
  })
})
