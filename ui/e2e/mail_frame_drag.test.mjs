// Dragging out of the mail view in Chromium: a link of the message and a selection of its text,
// pressed on and dragged onto the message list with the mouse, go as a drag of what was
// pressed on and are dropped there; the page then still answers (another message opens from
// the list), the message stays as it was shown, selection and all, and nothing opened or
// navigated on the drop. Each is dragged twice: handed on as the desktop would, and left to the
// browser's own drag with the pointer a test drives by hand.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'
import { drag_out, sweep } from './frame_drag.mjs'

const LINK = 'https://obchod.example/objednavka'
const HTML = `<p id="text">Dobrý deň, posielame potvrdenie objednávky.</p><p><a id="link" href="${LINK}">Stav objednávky</a></p>`
const ROWS = [inbox_row(2, 'Potvrdenie', '2026-12-10T10:00:00Z'), inbox_row(1, 'Ďalšia', '2026-12-09T10:00:00Z')]

describe('a drag out of the mail view, in Chromium', () => {
  let s, page, url
  const opened = []
  before(async () => {
    s = await open_session(inbox_options(ROWS, HTML, { 'plugin:opener|open_url': (a) => opened.push(a.url) }))
    page = s.page
    url = page.url()
  })
  after(async () => s?.stop())

  // The page's point of an element of the mail frame: its middle, or `at` across its width.
  const mail = () => page.frameLocator('.reader-mail')
  const point_in_mail = async (id, at = 0.5) => {
    const b = await mail().locator(`#${id}`).boundingBox()
    return [b.x + b.width * at, b.y + b.height / 2]
  }
  const selected = () => mail().locator('body').evaluate(() => getSelection().toString())

  const CASES = [
    { name: 'a link', from: () => point_in_mail('link'), type: 'text/uri-list', data: LINK },
    {
      name: 'a selection of its text',
      // Selected with the mouse across the paragraph, then pressed on in the middle of it.
      from: async () => {
        await sweep(page, await point_in_mail('text', 0.02), await point_in_mail('text', 0.98))
        return point_in_mail('text')
      },
      type: 'text/plain',
      data: 'posielame potvrdenie',
    },
  ]
  // The browser's own drag, the pointer moved as Playwright moves it (it waits in every frame
  // for that frame's next moment, as a hand's drag waits for the page's answer).
  async function drag_by_hand(from, to) {
    await page.mouse.move(...from)
    await page.mouse.down()
    // A page that no longer answers would hold the move for good.
    const stuck = new Promise((_, no) => setTimeout(() => no(new Error('the drag never ended: the page no longer answers')), 20000).unref())
    await Promise.race([page.mouse.move(...to, { steps: 8 }), stuck])
    await page.mouse.up()
  }

  for (const c of CASES)
    it(`${c.name} is dragged onto the list, and the page answers after`, async () => {
      await page.locator('.row').first().click()
      await page.frameLocator('.reader-mail').locator('#link').waitFor()
      await page.waitForFunction(() => document.querySelector('.reader-subject')?.textContent === 'Potvrdenie')
      const from = await c.from()
      const chosen = await selected()
      const row = await page.locator('.row').nth(1).boundingBox()
      const onto = [row.x + row.width / 2, row.y + row.height / 2]
      await drag_by_hand(from, onto)
      assert.equal(await selected(), chosen)
      const drag = await drag_out(page, from, onto)
      const item = drag?.items.find((i) => i.type === c.type)
      assert.ok(item?.data.includes(c.data), JSON.stringify(drag))
      // The message as it was shown, its selection kept.
      assert.equal(await page.frameLocator('.reader-mail').locator('#link').getAttribute('href'), LINK)
      assert.equal(await selected(), chosen)
      await page.locator('.row').nth(1).click()
      await page.waitForFunction(() => document.querySelector('.reader-subject')?.textContent === 'Ďalšia')
      assert.equal(page.url(), url)
      assert.deepEqual(opened, [])
    })
})
