// What the user does in a browser's mail view reaches the page through the view's own script
// (the frame's origin is not the page's): the keyboard's focus on a link names it on the status
// line, a middle click opens it through the check, an anchor scrolls the message to its place.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

const LINK = 'https://obchod.example/stav'
const HTML =
  `<p><a id="up" href="#koniec">Na koniec</a> <a id="link" href="${LINK}">Stav objednávky</a></p>` +
  `<div style="height:3000px">Dlhý text.</div><p id="koniec">Koniec správy.</p>`
const ROWS = [inbox_row(1, 'Objednávka', '2026-12-10T10:00:00Z')]

describe('the mail view\'s own script, in Chromium', () => {
  let s, page
  const opened = []
  before(async () => {
    s = await open_session(inbox_options(ROWS, HTML, { 'plugin:opener|open_url': (a) => opened.push(a.url) }))
    page = s.page
    await page.locator('.row').first().click()
    await page.frameLocator('.reader-mail').locator('#link').waitFor()
  })
  after(async () => s?.stop())
  const mail = () => page.frameLocator('.reader-mail')

  it('the frame is as tall as the message', async () => {
    await page.waitForFunction(() => document.querySelector('.reader-mail').getBoundingClientRect().height > 3000)
  })

  it('the keyboard\'s focus on a link names it on the status line', async () => {
    await mail().locator('#link').focus()
    await page.locator('.stav-odkazu').filter({ hasText: 'obchod.example' }).waitFor()
    await mail().locator('#link').blur()
  })

  it('a middle click opens the link through the check', async () => {
    await mail().locator('#link').click({ button: 'middle' })
    for (let i = 0; i < 50 && !opened.length; i++) await page.waitForTimeout(100)
    assert.deepEqual(opened, [LINK])
  })

  it('an anchor scrolls the message to its place, opening nothing', async () => {
    const end = mail().locator('#koniec')
    const before_y = (await end.boundingBox()).y
    await mail().locator('#up').click()
    for (let i = 0; i < 50 && (await end.boundingBox()).y >= before_y - 1000; i++) await page.waitForTimeout(100)
    assert.ok((await end.boundingBox()).y < before_y - 1000, 'scrolled')
    assert.deepEqual(opened, [LINK])
  })
})
