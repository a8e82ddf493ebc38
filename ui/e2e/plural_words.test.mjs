// The counted words in the browser engine itself: the front end takes the Slovak plural forms
// from the engine's own rules, so the engine must know them.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { bundle_module, launch_browser } from './harness.mjs'

describe('Slovak counted words in Chromium', () => {
  let browser, page
  before(async () => {
    browser = await launch_browser()
    page = await browser.context.newPage()
    await page.addScriptTag({ content: await bundle_module('src/lib/format.ts') })
  })
  after(async () => browser?.close())

  it('0, 1, 2, 4, 5, 21, 22, 25 take their forms', async () => {
    const words = await page.evaluate(() => [0, 1, 2, 4, 5, 21, 22, 25].map((n) => window.N.message_count(n)))
    assert.deepEqual(words, ['0 správ', '1 správa', '2 správy', '4 správy', '5 správ', '21 správ', '22 správ', '25 správ'])
  })
})
