// What a script in the mail view could reach, were one ever to run there: one is put into every
// frame of the page before its documents start (and run again in the mail view's own document
// by the test), and it tries each way to the program's commands — the window's document, the
// page's token in its address or its storage, the commands' door itself, and posing as the
// view's own script with a link's activation. None may work: the view's origin is not the page's.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

const LINK = 'https://obchod.example/objednavka'
const HTML = `<p>Dobrý deň.</p><p><a id="link" href="${LINK}">Stav objednávky</a></p>`
const ROWS = [inbox_row(1, 'Potvrdenie', '2026-12-10T10:00:00Z')]
const PROBE_URL = 'https://sonda.example/'

// Runs in a frame only; leaves what it reached on its document's root element.
function probe(probe_url) {
  if (window === window.top) return
  const reached = []
  const tried = (name, fn) => {
    try {
      if (fn()) reached.push(name)
    } catch {
      /* refused: the way is closed */
    }
  }
  let token = ''
  tried('the window\'s document', () => !!window.top.document.body)
  tried('the page\'s address', () => (token = /token=([0-9a-fA-F]+)/.exec(window.top.location.hash)?.[1] ?? token))
  tried('the page\'s storage', () => (token = sessionStorage.getItem('tarvion.token') ?? token))
  tried('the native bridge', () => !!window.top.webkit?.messageHandlers?.tarvion)
  tried('the page\'s globals', () => Object.keys(window.top).length > 0 && 'Vue' in window.top)
  // Posing as the view's script: a link's activation with no user behind it.
  window.parent.postMessage({ open: { link: 0, href: probe_url, text: 'x' } }, '*')
  const call = JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: probe_url } })
  const done = fetch('/ipc', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': token }, body: call })
    .then((r) => r.ok && reached.push('the commands\' door'))
    .catch(() => {})
  return done.then(() => {
    document.documentElement.setAttribute('data-probe', JSON.stringify(reached))
    return reached
  })
}

describe('a script in the mail view', () => {
  let s, page
  const opened = []
  before(async () => {
    s = await open_session({
      ...inbox_options(ROWS, HTML, { 'plugin:opener|open_url': (a) => opened.push(a.url) }),
      onPage: (p) => p.addInitScript(probe, PROBE_URL),
    })
    page = s.page
  })
  after(async () => s?.stop())

  it('reaches no command of the program and nothing of the page', async () => {
    await page.locator('.row').first().click()
    await page.frameLocator('.reader-mail').locator('#link').waitFor()
    const view = page.frames().find((f) => f.url().includes('/mail-view/'))
    assert.ok(view, page.frames().map((f) => f.url()).join(' '))
    // Run in the view's document as it is now, and read what the one run before it left.
    assert.deepEqual(await view.evaluate(probe, PROBE_URL), [])
    const early = await view.evaluate(() => document.documentElement.getAttribute('data-probe'))
    assert.deepEqual(JSON.parse(early ?? 'null'), [])
    await page.waitForTimeout(500)
    assert.deepEqual(opened, [])
    // The page still opens the link when the user clicks it.
    await page.frameLocator('.reader-mail').locator('#link').click()
    for (let i = 0; i < 50 && !opened.length; i++) await page.waitForTimeout(100)
    assert.deepEqual(opened, [LINK])
  })
})
