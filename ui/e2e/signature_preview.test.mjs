// The composer's signature preview is shown in the isolated view, never as markup in the page:
// its handlers do not run, its styles stay inside, and its scripts are gone.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { watch_requests } from './page_quiet.mjs'

const SIGNATURE =
  '<style>body, .compose-label { color: rgb(255, 0, 0) !important }</style>' +
  '<p class="podpis">Ján Novák</p><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" onload="document.title=\'spustene\'">' +
  '<script>document.title = "spustene"</script>'

describe('signature preview', () => {
  let s, page, net
  before(async () => {
    const profile = { ...default_profile(), signatures: [{ id: 's1', name: 'Práca', html: SIGNATURE, default_for: ['a1'] }] }
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], commands: { get_profile: () => profile, search_contacts: () => [] } })
    page = s.page
    net = watch_requests(page)
  })
  after(async () => s?.stop())

  it('renders in its own document, inert', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    const preview = dialog.locator('.sig-preview')
    await preview.waitFor()
    await page.frameLocator('.sig-preview').locator('.podpis').waitFor()
    // The view's document is read as a frame of its own: its origin is not the page's.
    const got = {
      light: await preview.evaluate((el) => el.querySelector('.podpis') !== null),
      ...(await page.frameLocator('.sig-preview').locator('body').evaluate((body) => ({
        view: body.querySelector('.podpis')?.textContent ?? null,
        handlers: [...body.querySelectorAll('*')].filter((e) => e.getAttributeNames().some((n) => /^on/i.test(n))).length,
        scripts: body.querySelectorAll('script').length,
      }))),
    }
    assert.deepEqual(got, { light: false, view: 'Ján Novák', handlers: 0, scripts: 0 })
    await net.quiet()
    assert.notEqual(await page.title(), 'spustene')
    const label = await dialog.locator('.compose-label').first().evaluate((e) => getComputedStyle(e).color)
    assert.notEqual(label, 'rgb(255, 0, 0)')
  })
})
