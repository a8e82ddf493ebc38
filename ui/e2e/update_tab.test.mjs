// The update section through the real program against a local update host: the check goes
// from "checking" to an available version, the signed package is downloaded and verified, and
// the program file is replaced (the old one kept beside it). A copy of the program runs here,
// so the build's own file is never replaced. Needs TARVION_BIN.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { copyFileSync, chmodSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { ARTIFACTS, covered, launch_browser, open_session } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false
const FIX = new URL('./fixtures/update/', import.meta.url).pathname

describe('update section', { skip }, () => {
  let server, s, page, dir, bin
  const pkg = readFileSync(join(FIX, 'package'))
  before(async () => {
    server = createServer((req, res) => {
      const base = `http://127.0.0.1:${server.address().port}`
      if (req.url === '/aktualizacie/latest.json') {
        const target = { url: `${base}/balik`, signature: readFileSync(join(FIX, 'package.minisig'), 'utf8') }
        res.setHeader('Content-Type', 'application/json')
        res.end(JSON.stringify({ version: '0.99.0', notes: 'Opravy <b>chýb</b>', pub_date: '2026-12-01T10:00:00Z', platforms: { 'linux-x86_64': target, 'linux-aarch64': target } }))
      } else if (req.url === '/balik') {
        res.setHeader('Content-Length', String(pkg.length))
        res.end(req.method === 'HEAD' ? undefined : pkg)
      } else {
        res.statusCode = 404
        res.end()
      }
    })
    await new Promise((r) => server.listen(0, '127.0.0.1', r))
    dir = mkdtempSync(join(tmpdir(), 'tarvion-e2e-update-'))
    bin = join(dir, 'tarvion')
    copyFileSync(process.env.TARVION_BIN, bin)
    chmodSync(bin, 0o755)
    s = await open_session({
      bin,
      env: {
        TARVION_UPDATE_ENDPOINT: `http://127.0.0.1:${server.address().port}/aktualizacie/latest.json`,
        TARVION_UPDATE_PUBKEY: readFileSync(join(FIX, 'test.pub'), 'utf8'),
      },
    })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    server?.close()
    if (dir) rmSync(dir, { recursive: true, force: true })
  })

  // The notice is a bar of the list column, set off from it as its other bars are, and what it
  // lies beside stays seen and clickable at every width the window is laid out for.
  for (const [width, height] of [[1400, 860], [1000, 760], [700, 800], [380, 700]]) {
    it(`${width} px: the notice shows as a bar that covers none of the list's header`, async () => {
      const browser = await launch_browser({ width, height })
      try {
        const other = await browser.context.newPage()
        await other.goto(page.url())
        const notice = other.locator('.update-notice')
        await notice.waitFor()
        await other.screenshot({ path: join(ARTIFACTS, `update-notice-${width}.png`) })
        const looks = await notice.evaluate((el) => ({
          own: getComputedStyle(el).backgroundColor,
          column: getComputedStyle(el.closest('.list-col') ?? document.body).backgroundColor,
        }))
        assert.notEqual(looks.own, 'rgba(0, 0, 0, 0)', 'the notice has a ground of its own')
        assert.notEqual(looks.own, looks.column, 'the notice stands out from the list column')
        const head = '.list-head :is(button, input, .list-title)'
        assert.ok((await other.locator(head).count()) >= 3)
        assert.deepEqual(await covered(other, head), [])
        assert.deepEqual(await covered(other, '.update-notice :is(span, button)'), [])
        const box = await notice.boundingBox()
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height, JSON.stringify(box))
        // The sidebar's footer, where it is shown beside the list, holds the version, the
        // footer's own update button and the settings button apart and inside the sidebar.
        if (width > 1100) {
          await other.getByRole('button', { name: /^aktualizácia 0\.99\.0/ }).waitFor()
          const clash = await other.locator('.side-foot').evaluate((foot) => {
            const side = foot.closest('.sidebar').getBoundingClientRect()
            const parts = [...foot.children].map((el) => [el.className, el.getBoundingClientRect()])
            const out = parts.filter(([, r]) => r.left < side.left || r.right > side.right || r.bottom > side.bottom)
            const over = parts.flatMap(([a, r], i) =>
              parts.slice(i + 1).filter(([, q]) => r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom).map(([b]) => `${a} / ${b}`),
            )
            // A text wider than its own box runs over whatever lies beside it.
            const spill = [...foot.children].filter((el) => el.scrollWidth > el.clientWidth + 1).map((el) => `${el.className} spills`)
            return [...out.map(([n]) => `${n} outside`), ...over, ...spill]
          })
          assert.deepEqual(clash, [])
        }
      } finally {
        await browser.close()
      }
    })
  }

  it('goes from checking to ready and replaces the program file', async () => {
    // The window's own check, 4 s after the first load, shows the notice and the footer button.
    const notice = page.locator('.update-notice')
    await notice.getByText('Nová verzia Tarvionu 0.99.0 je pripravená.').waitFor()
    // Inside a status region of its own that stands from the start: one created with its text is not read out.
    assert.equal(await notice.evaluate((el) => el.parentElement?.getAttribute('role') === 'status' && el.getAttribute('role') === null), true)
    await page.getByRole('button', { name: 'aktualizácia 0.99.0 – klikni' }).waitFor()
    await notice.getByRole('button', { name: 'Otvoriť Aktualizácie' }).click()
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('.settings-head h2', { hasText: 'Aktualizácie' }).waitFor()
    await d.getByText('Nová verzia').waitFor()
    assert.match(await d.locator('.update-status').textContent(), /Nová verzia 0\.99\.0 je pripravená · 1\. 12\. 2026\./)
    assert.equal(await d.locator('.update-notes').textContent(), 'Opravy <b>chýb</b>')
    await d.getByRole('button', { name: 'Stiahnuť a nainštalovať' }).click()
    await d.locator('.update-status[data-state="ready"]').waitFor()
    assert.equal(await d.locator('.update-status').textContent(), 'Nainštalované. Reštartuj Tarvion, aby sa spustila nová verzia.')
    await d.getByRole('button', { name: '↻ Reštartovať teraz' }).waitFor()
    await page.screenshot({ path: join(ARTIFACTS, 'update-ready.png') })
    assert.deepEqual(readFileSync(bin), pkg)
    assert.ok(existsSync(bin + '.old'))
  })
})
