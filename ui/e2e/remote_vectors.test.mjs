// Remote content in style attributes, in the reader itself and under the program's own content
// security policy: every syntax the browser reads as a load stays unloaded until the user allows
// images, and the same vectors do load once allowed (so the table tests live vectors). The
// message reaches the view uncleaned, as if the back end's cleaner had a gap: the view's own
// wall must hold alone.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { watch_requests } from './page_quiet.mjs'
import { ACTIVE_PATHS, NO_ACTIVE_CONTENT, STYLE_VECTORS, active_content, image_host, vector_message } from './remote_vectors.mjs'

describe('remote content vectors under the program policy', () => {
  let s, page, images, H, net
  before(async () => {
    images = await image_host()
    H = `127.0.0.1:${images.port}`
    const { row, detail } = vector_message(H)
    s = await open_session({ stubOnly: true, accounts: [ACCOUNT], rows: [row], messages: { 'a1|INBOX|9': detail } })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    await images?.stop()
  })

  it('runs under the policies the program sends: no network image in the page, none in a blocked view', async () => {
    const policy = (path) => page.evaluate(async (path) => (await fetch(path)).headers.get('content-security-policy'), path)
    const main = await policy('/')
    assert.match(main ?? '', /script-src 'self'/)
    assert.doesNotMatch(main ?? '', /img-src [^;]*(?:https?:|\*)/)
    assert.match(await policy('/mail-view/none'), /img-src data:$/)
    assert.match(await policy('/mail-view/https'), /img-src data: https:$/)
  })

  it('loads nothing while blocked, and the view holds no active content', async () => {
    // From here: the policy reads above leave their bodies unread, so those requests never end.
    net = watch_requests(page)
    await page.locator('.row').first().click()
    await page.getByText('Obrázky zo siete sú zablokované', { exact: false }).waitFor()
    for (const el of await page.frameLocator('.reader-mail').locator('.v').all()) await el.hover().catch(() => {})
    await net.quiet()
    assert.deepEqual(images.hits, [])
    const active = await page.frameLocator('.reader-mail').locator('html').evaluate(active_content)
    assert.deepEqual(active, NO_ACTIVE_CONTENT)
  })

  it('the same style vectors load once allowed; the active elements never do', async () => {
    await page.getByRole('button', { name: 'Zobraziť obrázky' }).click()
    // The vectors' host is plain http, so the second step always comes; it comes only once the
    // frame has reported what it held back, so wait for it rather than look once.
    await page.getByRole('button', { name: 'Načítať aj tak' }).click()
    const want = STYLE_VECTORS.map(([p]) => p).filter((p) => p !== '/cursor')
    await until(() => want.every((p) => images.hits.includes(p)))
    assert.deepEqual(want.filter((p) => !images.hits.includes(p)), [], 'every style vector is live')
    for (const p of ACTIVE_PATHS) assert.ok(!images.hits.includes(p), p)
  })
})
