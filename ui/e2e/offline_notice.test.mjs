// The notice that a server cannot be reached stands where nothing is under it: the list's
// header (its title, search, refresh and menus) stays seen and clickable at every width the
// window is laid out for, and the notice's own "Skúsiť znova" is clickable too. The real
// program with an account whose server nobody answers.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, add_unreachable_account, covered, launch_browser, open_session, start_peer } from './harness.mjs'

describe('the offline notice', () => {
  let keyring, s, url
  before(async () => {
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: keyring.env })
    url = s.page.url()
    await add_unreachable_account(s.page, 'Nedostupný', 'nedostupny')
    await s.page.locator('.offline-notice').waitFor()
  })
  after(async () => {
    await s?.stop()
    keyring?.stop()
  })

  for (const [width, height] of [[1400, 860], [1000, 760], [700, 800], [380, 700]]) {
    it(`${width} px: the list's header is not covered, and the notice's button can be pressed`, async () => {
      const browser = await launch_browser({ width, height })
      try {
        const page = await browser.context.newPage()
        await page.goto(url)
        const notice = page.locator('.offline-notice')
        await notice.waitFor()
        assert.match(await notice.textContent(), /Server nie je dostupný \(nedostupny@example\.test\)/)
        await page.screenshot({ path: join(ARTIFACTS, `offline-notice-${width}.png`) })
        const head = '.list-head :is(button, input, .list-title)'
        assert.ok((await page.locator(head).count()) >= 3)
        assert.deepEqual(await covered(page, head), [])
        assert.deepEqual(await covered(page, '.offline-notice :is(span, button)'), [])
        // The whole notice is on the screen.
        const box = await notice.boundingBox()
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height, JSON.stringify(box))
      } finally {
        await browser.close()
      }
    })
  }
})
