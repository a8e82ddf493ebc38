// The Tarvion skin's rows rise into the list one after another, each a step later than the
// row above it; with reduced motion asked for, none moves. Where the window draws no ambient
// motion (Linux) nothing rises either, so the page is told it runs elsewhere.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const summary = (uid) => ({
  account_id: 'a1', folder: 'INBOX', uid, subject: `Správa ${uid}`, from_name: 'Eva', from_email: 'eva@firma.example',
  date: new Date(Date.UTC(2026, 0, 1, 12, 0, uid)).toISOString(), seen: true, flagged: false, snippet: '', size: 1000,
  has_attachments: false, message_id: `<r${uid}@firma.example>`, thread_id: `<r${uid}@firma.example>`,
})
const ROWS = Array.from({ length: 20 }, (_, k) => summary(20 - k))
const PROFILE = default_profile()
PROFILE.appearance = { ...PROFILE.appearance, skin: 'tarvion', threads: false }
const ELSEWHERE = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36'

describe('the rows rise', () => {
  let s
  before(async () => {
    s = await open_session({
      stubOnly: true, accounts: [ACCOUNT], rows: ROWS, commands: { get_profile: () => PROFILE },
      onPage: (page) => page.addInitScript((ua) => Object.defineProperty(navigator, 'userAgent', { get: () => ua }), ELSEWHERE),
    })
  })
  after(async () => s?.stop())

  /** Each drawn row's animation and its delay in ms, in the list's order. */
  const rises = (page) =>
    page.locator('.rows > li.row').evaluateAll((rows) =>
      rows.map((r) => {
        const cs = getComputedStyle(r)
        return cs.animationName === 'none' ? 'none' : Math.round(parseFloat(cs.animationDelay) * 1000)
      }),
    )

  for (const [motion, first] of [
    ['no-preference', [0, 28, 56, 84, 112]],
    ['reduce', ['none', 'none', 'none', 'none', 'none']],
  ]) {
    it(`reduced motion ${motion}: the first rows' delays are ${first.join(', ')}`, async () => {
      const page = s.page
      await page.emulateMedia({ reducedMotion: motion })
      await page.reload()
      await page.locator('.rows > li.row').nth(4).waitFor()
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('no-ambient')), false)
      const got = await rises(page)
      assert.deepEqual(got.slice(0, 5), first)
      // Past the first screen's rows none waits.
      if (motion === 'no-preference') assert.deepEqual(got.slice(15), got.slice(15).map(() => 0))
    })
  }
})
