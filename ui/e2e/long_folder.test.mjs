// A folder far longer than a screen: scrolling to its end walks it page by page and the
// document still holds about three screens of rows, each telling a screen reader where it
// stands in the folder; Home, End and the page keys move the focus to rows not in the
// document and scroll them in; a shift range picks rows that were never drawn.
// On the stand-in, which answers the folder's pages by their cursor.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { big_folder_options } from './big_folder.mjs'

const N = 2500

describe('a long folder', () => {
  let s, page
  before(async () => {
    s = await open_session(big_folder_options(N))
    page = s.page
    await page.locator('.sidebar .side-item.folder').first().click()
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  /** The rows in the document, those on the list's screen, and each row's position and count. */
  const rows_now = () =>
    page.locator('.list-scroll').evaluate((el) => {
      const box = el.getBoundingClientRect()
      const all = [...el.querySelectorAll('.row')]
      const onScreen = all.filter((r) => {
        const b = r.getBoundingClientRect()
        return b.bottom > box.top && b.top < box.bottom
      })
      return {
        inDocument: all.length,
        onScreen: onScreen.length,
        at: all.map((r) => Number(r.getAttribute('aria-posinset'))),
        sizes: [...new Set(all.map((r) => r.getAttribute('aria-setsize')))],
        focused: Number(document.activeElement?.getAttribute('aria-posinset') ?? 0),
        focusedOnScreen: onScreen.includes(document.activeElement),
      }
    })

  it('scrolled to its end, the whole folder is walked and only about three screens are drawn', async () => {
    for (let i = 0; i < 100; i++) {
      const last = await page.locator('.list-scroll').evaluate(async (el) => {
        el.scrollTop = el.scrollHeight
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
        return Math.max(...[...el.querySelectorAll('.row')].map((r) => Number(r.getAttribute('aria-posinset'))))
      })
      if (last === N) break
    }
    const got = await rows_now()
    assert.equal(Math.max(...got.at), N, 'the folder was walked to its last message')
    assert.equal(await page.locator('.row').last().locator('.subject').textContent(), 'Faktúra č. 1 za služby v decembri')
    assert.ok(got.onScreen > 3, `${got.onScreen} rows on the screen`)
    assert.ok(got.inDocument <= 3 * got.onScreen + 6, `${got.inDocument} rows drawn for ${got.onScreen} on the screen`)
    // Each drawn row says its place, in order, and the folder's size.
    assert.deepEqual(got.at, got.at.map((_, i) => got.at[0] + i))
    assert.deepEqual(got.sizes, [String(N)])
  })

  it('Home, End and the page keys move the focus to rows not drawn and scroll them in', async () => {
    await page.locator('.row').last().focus()
    const steps = [
      ['Home', (g) => g.focused === 1],
      ['PageDown', (g) => g.focused > 1 && g.focused < 40],
      ['End', (g) => g.focused === N],
      ['PageUp', (g) => g.focused < N && g.focused > N - 40],
    ]
    for (const [key, where] of steps) {
      await page.keyboard.press(key)
      await page.waitForFunction(() => {
        const el = document.querySelector('.list-scroll')
        const a = document.activeElement
        if (!el || !a?.matches('.row')) return false
        const box = el.getBoundingClientRect()
        const b = a.getBoundingClientRect()
        return b.top >= box.top - 1 && b.bottom <= box.bottom + 1
      })
      const got = await rows_now()
      assert.ok(where(got) && got.focusedOnScreen, `${key}: row ${got.focused} has the focus`)
      assert.ok(got.inDocument <= 3 * got.onScreen + 6, `${key}: ${got.inDocument} rows drawn`)
    }
  })

  it('a shift range takes the rows between, drawn or not', async () => {
    await page.keyboard.press('Home')
    await page.locator('.row[aria-posinset="2"]').locator('.pick').click()
    await page.keyboard.press('End')
    await page.locator(`.row[aria-posinset="${N}"]`).locator('.pick').click({ modifiers: ['Shift'] })
    await page.locator('.bulk-count').filter({ hasText: String(N - 1) }).waitFor()
    await page.keyboard.press('Escape')
    await page.locator('.bulk-bar').waitFor({ state: 'detached' })
  })
})

// Past some 15 million px the list stands in a scroll range of that height. The stand-in holds
// back each next page until the test lets it through, and answers it with 25,000 rows, so the
// range is passed in a few pages.
describe('a folder longer than the list can scroll', () => {
  const ALL = 600_000
  const BIG = 25_000
  let s, page
  let asked = 0
  const held_back = []
  /** Lets the page asked for first through. */
  const answer = () => held_back.shift()()
  before(async () => {
    const plain = big_folder_options(ALL).commands.load_older
    s = await open_session(big_folder_options(ALL, {
      // A folder the back end cannot count is not held as a band: the list keeps every row
      // walked, and grows past its scroll range.
      cached_count: () => {
        throw { error: 'počet nie je', kind: 'chyba_programu', text_id: '' }
      },
      load_older: async (a) => {
        asked++
        await new Promise((r) => held_back.push(r))
        return plain({ ...a, limit: BIG })
      },
    }))
    page = s.page
    await page.locator('.sidebar .side-item.folder').first().click()
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  const until = async (ok, what) => {
    for (let i = 0; i < 500 && !ok(); i++) await new Promise((r) => setTimeout(r, 20))
    assert.ok(ok(), what)
  }
  /** Scrolls the list to its end: its height and the last row drawn. */
  const to_end = () =>
    page.locator('.list-scroll').evaluate(async (el) => {
      el.scrollTop = el.scrollHeight
      for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r))
      return { height: el.scrollHeight, last: Math.max(...[...el.querySelectorAll('.row')].map((r) => Number(r.getAttribute('aria-posinset')))) }
    })
  /** The first row on the screen, the last drawn, and where the first stands below the list's top. */
  const shown = () =>
    page.locator('.list-scroll').evaluate((el) => {
      const box = el.getBoundingClientRect()
      const rows = [...el.querySelectorAll('.row')]
      const first = rows.find((r) => r.getBoundingClientRect().bottom > box.top)
      const at = (r) => Number(r.getAttribute('aria-posinset'))
      return { at: at(first), y: first.getBoundingClientRect().top - box.top, last: Math.max(...rows.map(at)) }
    })

  it('reached at its end, loads one page and keeps the rows on the screen in their place', async () => {
    let held = 100
    let end = await to_end()
    // Walked page by page until the list is past the range and the end of its rows is drawn.
    for (let i = 0; i < 40 && !(end.height >= 15_000_000 && held * 60 > 15_000_000 && end.last === held); i++) {
      if (end.last === held) {
        await until(() => held_back.length > 0, 'the end drawn asks for the next page')
        answer()
        held += BIG
      }
      end = await to_end()
    }
    assert.equal(end.last, held, `walked to row ${held}`)
    assert.ok(end.height < 16_000_000, `a list of ${held} rows stands in ${end.height} px`)
    await until(() => held_back.length > 0, 'the end drawn asks for the next page')
    const before = await shown()
    const was = asked
    answer()
    await page.waitForFunction((n) => [...document.querySelectorAll('.row')].some((r) => Number(r.getAttribute('aria-posinset')) > n), held)
    // Time enough for a list that shows its new end to ask again.
    await new Promise((r) => setTimeout(r, 800))
    const now = await shown()
    assert.equal(asked, was, 'no further page was asked for')
    assert.equal(now.at, before.at, 'the first row on the screen is the one before')
    assert.ok(Math.abs(now.y - before.y) <= 1, `it moved from ${before.y} to ${now.y} px`)
    assert.ok(now.last > held && now.last < held + BIG, `the rows just added are drawn below it (${now.last})`)
  })
})
