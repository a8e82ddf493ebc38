// What the reader trusts, in the native window's WebKitGTK (reader_trust.mjs): the "Vždy od"
// list by the parsed sender, the link check on the text as shown and the host it goes to, and
// no way out of the page but that check: a Ctrl- or Shift-click on a link, or a page asking for
// another window, hands nothing to the desktop; only the answer of the check opens a link, once.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { image_host } from './remote_vectors.mjs'
import { FRAME_PROBE, native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'
import { FORGED_WHY, LISTED, SENDER, STATUS_ARG, check_lines, frame_status_lines, listed_messages, trust_message } from './reader_trust.mjs'

const OWN = 'https://www.banka.sk/ucet'

// In the page: open the message, report the status lines, then try every way out of the page.
async function drive(t, h) {
  ;(await t.until(() => document.querySelector('.row'))).click()
  await t.until(() => document.body.textContent.includes('Obrázky zo siete sú zablokované'))
  const host = await t.until(() => document.querySelector('.reader-mail'))
  await t.until(async () => (await t.frame(host, [['has', '#own']]))?.[0])
  const listed = h.names()
  await t.beacon('offered', !!t.button('Vždy od ' + listed.sender))
  // The pointer and the clicks are real input.
  await t.beacon('lines', await h.frame_status_lines(t, host, h.arg()))
  const click = async (id, mods) => t.input([['click', ...(await t.frame_middle(host, `#${id}`)), 1, mods]])
  const opens = () => t.calls.filter((c) => c === 'plugin:opener|open_url').length
  const asked = []
  for (const [id, mods] of [['redirect', 'ctrl'], ['hidden', 'shift'], ['address', '']]) {
    await click(id, mods)
    asked.push(!!(await t.until(() => t.button('Otvoriť skutočnú adresu'))))
    await t.painted()
    asked.push(opens())
    // Escape: the question takes no click in its first moments (input the engine is behind with).
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    await t.until(() => !t.button('Otvoriť skutočnú adresu'))
  }
  // A page's own request for another window.
  window.open('https://zly.example/okno', '_blank')
  const a = document.createElement('a')
  a.href = 'https://zly.example/ciel'
  a.target = '_blank'
  document.body.appendChild(a)
  a.click()
  a.remove()
  await t.painted()
  // The control: a link whose text is its own host opens once, through the check.
  await click('own', 'ctrl')
  await t.until(() => opens() > 0)
  await t.beacon('asked', { asked, opens: opens() })

  // The listed sender on forged mail: held back, with the reason; on vouched mail: allowed.
  const row = (text) => [...document.querySelectorAll('.row')].find((r) => r.textContent.includes(text))
  const notice = (text) => [...document.querySelectorAll('.notice')].find((n) => n.textContent.includes(text))
  ;(await t.until(() => row('Podvrh od šéfa'))).click()
  await t.until(() => notice(listed.why))
  await t.rest()
  const forged = { held: !!notice('Obrázky zo siete sú zablokované'), second_step: !!notice('nezabezpečené pripojenie') }
  ;(await t.until(() => row('Naozaj od šéfa'))).click()
  await t.until(() => notice('nezabezpečené pripojenie'))
  t.button('Načítať aj tak').click()
  // The view for plain http, its image fetched.
  await t.until(async () => {
    const [url, image] = (await t.frame(document.querySelector('.reader-mail'), [['url'], ['image']])) ?? []
    return url?.endsWith('/mail-view/http/relay') && image
  })
  await t.rest()
  await t.beacon('listed', forged)
}

const missing = native_window_missing()

describe('what the reader trusts, in the native window', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const H = `127.0.0.1:${images.port}`
    const { row, detail } = trust_message(H)
    const listed = listed_messages(H)
    const profile = default_profile()
    const messages = { 'a1|INBOX|21': detail, ...Object.fromEntries(listed.map((m) => [`a1|INBOX|${m.row.uid}`, m.detail])) }
    const data = { profile, accounts: [ACCOUNT], rows: [row, ...listed.map((m) => m.row)], messages }
    // The "Vždy od" list as the window keeps it, set before the front end starts.
    const prelude = `localStorage.setItem('tarvion.obrazky.odosielatelia', ${JSON.stringify(JSON.stringify([LISTED]))});`
    const helpers = { frame_status_lines, arg: `() => (${JSON.stringify(STATUS_ARG)})`, names: `() => (${JSON.stringify({ sender: SENDER, why: FORGED_WHY })})` }
    const script = prelude + native_page_script(data, `http://${H}`, drive, helpers, ['plugin:opener|open_url'])
    run = await run_in_native_window(script, 400, { opener: OWN, frames: FRAME_PROBE })
  })
  after(async () => {
    await images?.stop()
  })

  it('the page ran to its end', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
  })

  it('a display name showing a listed address loads nothing; the list offers the parsed sender', () => {
    assert.equal(images.reports['/report/offered'], true)
    assert.ok(!images.hits.includes('/trust/pixel.gif'))
  })

  it('a listed sender on mail its domain refused loads nothing and the reader says why; vouched mail loads', () => {
    assert.deepEqual(images.reports['/report/listed'], { held: true, second_step: false })
    assert.deepEqual(images.hits.filter((p) => !p.startsWith('/report/')), ['/trust/23.gif'])
  })

  it('each link is judged by its text as shown against the host it goes to', () => {
    check_lines(assert, images.reports['/report/lines'])
  })

  it('a plain, Ctrl- or Shift-click asks first and opens nothing until answered; nothing else leaves the page', () => {
    assert.deepEqual(images.reports['/report/asked'], { asked: [true, 0, true, 0, true, 0], opens: 1 })
    assert.deepEqual(run.opened, [OWN])
  })
})
