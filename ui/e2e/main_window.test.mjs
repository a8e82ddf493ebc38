// The main window in Chromium: the demonstration sample, a bulk action, the dark theme, and
// the time from data to a painted list of 1,000 rows.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, ipc, launch_browser, record_toasts, start_target, wait_toast } from './harness.mjs'

const rowSubjects = (page) => page.locator('.row .subject').allTextContents()

const call = ipc

const rootVar = (page, name) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name)

describe('main window', () => {
  let target
  let browser
  let page

  before(async () => {
    target = await start_target()
    browser = await launch_browser()
    page = await browser.context.newPage()
    await page.goto(target.url)
  })
  after(async () => {
    await browser?.close()
    await target?.stop()
  })

  it('a fresh data directory shows the welcome, and the demonstration shows the sample', async () => {
    await page.getByRole('heading', { name: 'Vitaj v Tarvione.' }).first().waitFor()
    await page.locator('.reader-col').getByRole('button', { name: 'Vyskúšať ukážku' }).click()
    await page.locator('.row').first().waitFor()
    await page.getByText('Ukážka', { exact: true }).waitFor()
    const subjects = await rowSubjects(page)
    assert.equal(subjects.length, 9)
    assert.equal(subjects[0], 'Logo pre kaviareň Pražiareň — 2. kolo')
    assert.ok(subjects.includes('Víkend na chate'))
    assert.equal(await page.locator('.list-title').textContent(), 'Všetky doručené')
    await page.locator('.sidebar').getByText('Štúdio Lipa').waitFor()
    await page.screenshot({ path: join(ARTIFACTS, 'main-window-demo.png') })
  })

  // A row is painted on its own, clipped to its box: whatever it shows must lie inside it, or
  // it would be cut off.
  it('everything a row of the sample shows lies within the row', async () => {
    const outside = await page.locator('.rows').evaluate((list) => {
      const out = []
      for (const row of list.querySelectorAll(':scope > .row')) {
        const r = row.getBoundingClientRect()
        for (const el of row.querySelectorAll('*')) {
          // The words for a screen reader are clipped to a pixel on purpose.
          if (el.closest('.sr-only')) continue
          const b = el.getBoundingClientRect()
          if (!b.width || !b.height) continue
          if (b.left < r.left - 0.5 || b.top < r.top - 0.5 || b.right > r.right + 0.5 || b.bottom > r.bottom + 0.5)
            out.push(`${row.querySelector('.subject')?.textContent}: ${el.tagName.toLowerCase()}.${el.className?.baseVal ?? el.className}`)
        }
      }
      return out
    })
    assert.ok((await page.locator('.rows > .row').count()) > 0)
    assert.deepEqual(outside, [])
  })

  it('two picked rows and "Do koša" show the toast and leave the list', async () => {
    await page.locator('.row .pick').nth(1).click()
    await page.locator('.row .pick').nth(2).click()
    await page.getByText('2 vybrané').waitFor()
    await page.getByRole('button', { name: 'Do koša / zmazať' }).click()
    await page.getByRole('status').filter({ hasText: 'Do koša: 2' }).waitFor()
    assert.equal((await rowSubjects(page)).length, 7)
  })

  it('the dark theme applies its colours, and "light" wins over a dark system', async () => {
    await page.emulateMedia({ colorScheme: 'dark' })
    assert.equal(await rootVar(page, '--bg'), '#15171c')
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(21, 23, 28)')

    const got = await call(page, 'get_profile')
    const profile = got.ok
    profile.appearance = { ...profile.appearance, theme: 'light' }
    assert.ok('ok' in (await call(page, 'set_profile', { profile })))
    await page.reload()
    await page.locator('.row').first().waitFor()
    assert.equal(await rootVar(page, '--bg'), '#f7f4ee')

    await page.emulateMedia({ colorScheme: 'light' })
    profile.appearance = { ...profile.appearance, theme: 'dark' }
    assert.ok('ok' in (await call(page, 'set_profile', { profile })))
    await page.reload()
    await page.locator('.row').first().waitFor()
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark')
    assert.equal(await rootVar(page, '--bg'), '#15171c')
    await page.screenshot({ path: join(ARTIFACTS, 'main-window-demo-dark.png') })
  })
})

describe('start by the environment', () => {
  it('TARVION_UKAZKA=1 opens the sample without a click, and the scene "citanie" opens the first row', async (t) => {
    if (process.env.TARVION_URL && !process.env.TARVION_BIN) return t.skip('needs TARVION_BIN to set the variables')
    const target = await start_target({ ukazka: true, scena: 'citanie' })
    const browser = await launch_browser()
    try {
      const page = await browser.context.newPage()
      await page.goto(target.url)
      await page.locator('.row').first().waitFor()
      assert.equal((await rowSubjects(page)).length, 9)
      await page.locator('.row.active').waitFor()
      assert.equal(await page.locator('.reader-subject').textContent(), 'Logo pre kaviareň Pražiareň — 2. kolo')
    } finally {
      await browser.close()
      await target.stop()
    }
  })
})

describe('narrow window', () => {
  it('the back action closes the drawer and then the open message', async () => {
    const target = await start_target()
    const browser = await launch_browser({ width: 700, height: 800 })
    try {
      const page = await browser.context.newPage()
      await page.goto(target.url)
      await page.getByRole('button', { name: 'Vyskúšať ukážku' }).first().click()
      await page.locator('.row').first().click()
      await page.getByRole('button', { name: 'Späť' }).waitFor()
      await page.getByRole('button', { name: 'Späť' }).click()
      await page.locator('.row').first().click()
      await page.goBack()
      await page.waitForFunction(() => !document.querySelector('.layout.reader-open'))
      await page.getByRole('button', { name: 'Účty a priečinky' }).click()
      await page.waitForFunction(() => document.querySelector('.layout.drawer-open'))
      await page.goBack()
      await page.waitForFunction(() => !document.querySelector('.layout.drawer-open'))
      assert.equal((await rowSubjects(page)).length, 9)
    } finally {
      await browser.close()
      await target.stop()
    }
  })
})

describe('narrow window, writing', () => {
  it('Back never loses a draft: not under the reader, not alone, and settings close by Back', async () => {
    const target = await start_target({ stubOnly: true, ukazka: true })
    const browser = await launch_browser({ width: 700, height: 800 })
    try {
      const page = await browser.context.newPage()
      await page.goto(target.url)
      await record_toasts(page)
      await page.locator('.row').first().click()
      await page.locator('.reader-subject').waitFor()
      await page.keyboard.press('r')
      const dialog = page.getByRole('dialog', { name: 'Odpoveď' })
      await dialog.waitFor()
      await dialog.locator('.rte-body').click()
      await page.keyboard.type('Rozpísaná odpoveď')
      await page.goBack()
      await wait_toast(page, 'Rozpísaná správa ostáva otvorená')
      assert.ok(await dialog.isVisible(), 'the composer stays')
      assert.match(await dialog.locator('.rte-body').textContent(), /Rozpísaná odpoveď/)
      assert.ok(await page.locator('.layout.reader-open').count(), 'the reader under it stays')
      await page.goBack()
      assert.ok(await dialog.isVisible(), 'a second Back keeps it too')
      await dialog.getByRole('button', { name: 'Zahodiť' }).click()
      await dialog.getByRole('button', { name: 'Naozaj zahodiť?' }).click()
      await dialog.waitFor({ state: 'detached' })
      // An empty composer closes by Back, the reader stays until the next Back.
      await page.keyboard.press('c')
      const fresh = page.getByRole('dialog', { name: 'Nová správa' })
      await fresh.waitFor()
      await page.goBack()
      await fresh.waitFor({ state: 'detached' })
      assert.ok(await page.locator('.layout.reader-open').count())
      await page.goBack()
      await page.waitForFunction(() => !document.querySelector('.layout.reader-open'))
      // The settings window is a step of its own.
      await page.getByRole('button', { name: 'Účty a priečinky' }).click()
      await page.locator('.sidebar').getByRole('button', { name: 'Nastavenia' }).click()
      await page.locator('.settings-backdrop').waitFor()
      await page.goBack()
      await page.locator('.settings-backdrop').waitFor({ state: 'detached' })
      assert.ok(page.url().startsWith(target.url.split('#')[0]), 'still on the page')
    } finally {
      await browser.close()
      await target.stop()
    }
  })
})

describe('list of 1,000 rows', () => {
  it('paints soon after its data arrives, keeps near the screen only, and shows every row on the way down', async () => {
    const account = {
      id: 'a1', name: 'Výkon', email: 'vykon@test.example', imap_host: '', imap_port: 993, imap_security: 'tls',
      smtp_host: '', smtp_port: 465, smtp_security: 'tls', username: '', color: '#2d5a8e', created_at: '',
    }
    const base = Date.parse('2026-06-01T12:00:00Z')
    const rows = Array.from({ length: 1000 }, (_, i) => ({
      account_id: 'a1', folder: 'INBOX', uid: 5000 - i, subject: `Správa číslo ${i} o rozpočte a termínoch`,
      from_name: `Odosielateľ ${i % 37}`, from_email: `o${i % 37}@test.example`, date: new Date(base - i * 3600_000).toISOString(),
      seen: i % 3 !== 0, flagged: i % 11 === 0, snippet: 'Krátky úryvok správy, ktorý sa ukazuje pod predmetom v zozname.',
      size: 4000 + i, has_attachments: i % 5 === 0, message_id: `m${i}@test.example`, thread_id: '',
    }))
    const target = await start_target({ stubOnly: true, accounts: [account], rows })
    const browser = await launch_browser()
    try {
      const page = await browser.context.newPage()
      // Note when the first list answer is in the page's hands, and when its first rows have
      // been laid out and a frame painted.
      await page.addInitScript(() => {
        const orig = window.fetch
        window.fetch = async (input, init) => {
          const res = await orig(input, init)
          if (typeof init?.body === 'string' && init.body.includes('"cmd":"cached_all"') && !window.__data) {
            const text = await res.clone().text()
            window.__data = performance.now()
            return new Response(text, { status: res.status, headers: res.headers })
          }
          return res
        }
        // The first rows are in the document and painted.
        const painted = (name) => requestAnimationFrame(() => setTimeout(() => (window[name] = performance.now()), 0))
        new MutationObserver((_, obs) => {
          if (document.querySelectorAll('.row').length > 0) {
            obs.disconnect()
            window.__firstDom = performance.now()
            painted('__first')
          }
        }).observe(document, { childList: true, subtree: true })
      })
      await page.goto(target.url)
      await page.waitForFunction(() => window.__first !== undefined)
      const [first, dom] = await page.evaluate(() => [window.__first - window.__data, window.__firstDom - window.__data])
      console.log(`list of 1000 rows: first screen in the document ${dom.toFixed(1)} ms and painted ${first.toFixed(1)} ms after its data`)
      // For scale: what the same browser on this machine takes to create and lay out 17,000
      // bare elements, about as many as the list has.
      const bare = await page.evaluate(() => {
        const t = performance.now()
        const box = document.createElement('div')
        for (let i = 0; i < 17000; i++) box.appendChild(document.createElement('span')).textContent = 'x' + i
        document.body.appendChild(box)
        void box.offsetHeight
        const ms = performance.now() - t
        box.remove()
        return ms
      })
      console.log(`for scale: 17000 bare elements take ${bare.toFixed(1)} ms here`)
      // A screen or three of rows in the document, wherever the list is scrolled; on the way
      // down each row of the thousand comes onto the screen in its turn.
      const walked = await page.locator('.list-scroll').evaluate(async (el) => {
        const seen = new Set()
        let most = 0
        el.scrollTop = 0
        for (let i = 0; i < 2000; i++) {
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
          const rows = el.querySelectorAll('.row')
          most = Math.max(most, rows.length)
          const box = el.getBoundingClientRect()
          for (const r of rows) {
            const b = r.getBoundingClientRect()
            if (b.bottom > box.top && b.top < box.bottom) seen.add(r.dataset.key)
          }
          if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) break
          el.scrollTop += el.clientHeight * 0.8
        }
        return { seen: seen.size, most }
      })
      assert.equal(walked.seen, 1000)
      assert.ok(walked.most < 80, `${walked.most} rows in the document at most`)
    } finally {
      await browser.close()
      await target.stop()
    }
  })
})
