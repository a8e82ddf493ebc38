// What the user does in the native window's mail frame, a frame of an opaque origin whose own
// script tells the page (read here through the frame probe), given as real input through the
// X server: a deceptive link asks first however it is activated (a plain, Ctrl-, Shift- or
// middle click, Enter on the focused link), the status line names where it goes (under the pointer, or with the focus),
// its context menu is the program's sheet (by the right button or the menu key),
// the list's keys still work while the message has the focus, and the frame is as tall as its
// message, which none of this fills in again. Only the check's answer opens a link, once.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { image_host } from './remote_vectors.mjs'
import { native_mail_data } from './native_mail.mjs'
import { FRAME_PROBE, native_page_script, native_window_missing, run_in_native_window } from './native_window.mjs'

const OWN = 'https://www.banka.sk/ucet'
const HTML =
  '<p id="text">Dobrý deň, potvrď svoje údaje.</p>' +
  '<p><a id="fake" href="https://zly.example/prihlasenie">https://www.banka.sk/prihlasenie</a></p>' +
  `<p><a id="own" href="${OWN}">${OWN}</a></p>` +
  // An image map: the status line names an area's address as a link's.
  `<img id="mapa" src="data:image/svg+xml;base64,${btoa('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="80"/>')}" width="300" height="80" usemap="#akcie" alt="Akcie">` +
  '<map name="akcie"><area shape="rect" coords="0,0,150,80" href="https://akcia.example/zlava" alt="Zľava"></map>' +
  '<div style="height:2400px">Dlhý text správy.</div><p>Koniec.</p>'

async function drive(t) {
  ;(await t.until(() => document.querySelector('.row'))).click()
  const host = await t.until(() => document.querySelector('.reader-mail'))
  const ask = (...ops) => t.frame(host, ops)
  await t.until(async () => (await ask(['has', '#fake']))?.[0])
  await t.rest()
  const seen = (find, ms = 15000) => t.until(find, ms).then(() => true, () => false)
  const [content, fake, text] = await ask(['height'], ['mark', '#fake'], ['mark', '#text'])
  const out = { height: [Math.round(host.getBoundingClientRect().height), content] }
  const [x, y] = await t.frame_middle(host, '#fake')

  await t.input([['move', x, y]])
  out.status = await seen(() => document.querySelector('.stav-odkazu')?.textContent.includes('zly.example'))
  const [map] = await ask(['rect', '#mapa'])
  await t.input([['move', ...(await t.frame_middle(host, '#mapa')).map((v, i) => v - (i === 0 ? map.width / 4 : 0))]])
  out.area = await seen(() => document.querySelector('.stav-odkazu')?.textContent.includes('akcia.example'))

  const opens = () => t.calls.filter((c) => c === 'plugin:opener|open_url').length
  // Whether the question came, however briefly: on a busy machine the engine may hand the page
  // the key or the click that raised it late, and that can land on the question's Cancel.
  const asks = async (steps, before = () => {}) => {
    await before()
    let came = false
    const watch = new MutationObserver(() => (came ||= !!t.button('Otvoriť skutočnú adresu')))
    watch.observe(document.body, { childList: true, subtree: true })
    await t.input(steps)
    const asked = await seen(() => came)
    watch.disconnect()
    const r = [asked, opens()]
    if (t.button('Otvoriť skutočnú adresu')) {
      // Escape: the question takes no click in its first moments (input the engine is behind with).
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
      await t.until(() => !t.button('Otvoriť skutočnú adresu'))
    }
    return r
  }
  // Keyboard: from the reader's last button before the message, Tab on to the deceptive link;
  // each key once the last one's focus is seen.
  const tab_to_fake = async () => {
    const buttons = [...document.querySelectorAll('button')]
    buttons.filter((b) => b.compareDocumentPosition(host) & Node.DOCUMENT_POSITION_FOLLOWING).pop().focus()
    // On the link, and still there a moment later (a busy engine may be behind with a Tab).
    const active = async () => (await ask(['active']))?.[0] ?? null
    const on_link = async () => document.activeElement === host && (await active()) === 'fake'
    for (let i = 0; i < 40; i++) {
      if ((await on_link()) && (await t.sleep(500), await on_link())) break
      const was = [document.activeElement, await active()]
      await t.input([['key', 'Tab', '']])
      await t.until(async () => document.activeElement !== was[0] || (await active()) !== was[1], 5000).catch(() => null)
    }
  }
  out.asked = {
    plain: await asks([['click', x, y, 1, '']]),
    ctrl: await asks([['click', x, y, 1, 'ctrl']]),
    shift: await asks([['click', x, y, 1, 'shift']]),
    middle: await asks([['click', x, y, 2, '']]),
    // Enter on the deceptive link, reached by Tab.
    enter: await asks([['key', 'Return', '']], tab_to_fake),
  }
  // Pressed on the link, dragged off and back and let go on it: a drag, which activates nothing.
  const opened = opens()
  let drag_asked = false
  const drag_watch = new MutationObserver(() => (drag_asked ||= !!t.button('Otvoriť skutočnú adresu')))
  drag_watch.observe(document.body, { childList: true, subtree: true })
  await t.input([['press', x, y, 1]])
  for (const dx of [10, 30, 60, 30, 10, 0]) {
    await t.sleep(60)
    await t.input([['move', x + dx, y + dx]])
  }
  await t.sleep(200)
  await t.input([['release', x, y, 1]])
  await t.sleep(3000)
  drag_watch.disconnect()
  out.drag = [drag_asked, opens() - opened]
  if (t.button('Otvoriť skutočnú adresu')) {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    await t.until(() => !t.button('Otvoriť skutočnú adresu'))
  }
  // The status line follows the keyboard's focus too, with the pointer away from every link.
  await t.input([['move', 2, 2]])
  await t.until(() => !document.querySelector('.stav-odkazu'))
  await tab_to_fake()
  out.focus_status = await seen(() => document.querySelector('.stav-odkazu')?.textContent.includes('zly.example'))
  // The menu key on it: the link's sheet, as a right click gives.
  await t.input([['key', 'Menu', '']])
  out.key_sheet = await seen(() => document.querySelector('.odkaz-harok')?.textContent.includes('zly.example'))
  t.button('Zavrieť')?.click()
  await t.until(() => !document.querySelector('.odkaz-harok'))

  await t.input([['click', x, y, 3, '']])
  out.sheet = await seen(() => document.querySelector('.odkaz-harok')?.textContent.includes('zly.example'))
  t.button('Zavrieť')?.click()
  await t.until(() => !document.querySelector('.odkaz-harok'))

  // The control: a link whose text is its own address opens at once, through the check.
  await t.input([['click', ...(await t.frame_middle(host, '#own')), 1, '']])
  await t.until(() => opens() > 0)

  // A list key while the message has the focus: c writes a new message.
  await t.input([['click', ...(await t.frame_middle(host, '#text')), 1, '']])
  out.focused = document.activeElement === host
  await t.input([['key', 'c', '']])
  out.key = await seen(() => document.querySelector('.compose-row'))
  out.opens = opens()
  // What the clicks and keys left: the elements the message was shown with (a refill would take
  // the focus, the selection and the place in a long message with it).
  await t.rest()
  const [fake_now, text_now] = await ask(['mark', '#fake'], ['mark', '#text'])
  out.kept = fake_now === fake && text_now === text
  await t.beacon('input', out)
}

const missing = native_window_missing()

describe('input in the native window\'s mail frame', { skip: missing || false }, () => {
  let images, run
  before(async () => {
    images = await image_host()
    const script = native_page_script(native_mail_data(7, 'Overenie účtu', HTML), `http://127.0.0.1:${images.port}`, drive, {}, ['plugin:opener|open_url'])
    run = await run_in_native_window(script, 400, { opener: OWN, frames: FRAME_PROBE })
  })
  after(async () => {
    await images?.stop()
  })

  it('the page ran to its end', () => {
    assert.equal(run.code, 0, JSON.stringify(images.reports['/report/failed'] ?? run.stderr))
  })

  it('a deceptive link asks first, by any button or modifier; only the answer opens, once', () => {
    const r = images.reports['/report/input']
    const no_open = [true, 0]
    assert.deepEqual({ ...r.asked, enter: undefined }, { plain: no_open, ctrl: no_open, shift: no_open, middle: no_open, enter: undefined })
    assert.equal(r.opens, 1)
    assert.deepEqual(run.opened, [OWN])
  })

  it('a link dragged and let go on itself asks nothing and opens nothing', () => {
    assert.deepEqual(images.reports['/report/input'].drag, [false, 0])
  })

  it('Enter on the focused deceptive link asks too', () => {
    assert.deepEqual(images.reports['/report/input'].asked.enter, [true, 0])
  })

  it('the status line and the link sheet name where the link goes', () => {
    const r = images.reports['/report/input']
    assert.deepEqual({ status: r.status, sheet: r.sheet }, { status: true, sheet: true })
  })

  it('the status line names where an image map\'s area goes', () => {
    assert.equal(images.reports['/report/input'].area, true)
  })

  it('the status line and the menu key name where the link the keyboard reached goes', () => {
    const r = images.reports['/report/input']
    assert.deepEqual({ status: r.focus_status, sheet: r.key_sheet }, { status: true, sheet: true })
  })

  it('keys reach the window while the message has the focus', () => {
    const r = images.reports['/report/input']
    assert.deepEqual({ focused: r.focused, key: r.key }, { focused: true, key: true })
  })

  it('the message keeps the elements it was shown with', () => {
    assert.equal(images.reports['/report/input'].kept, true)
  })

  it('the frame is as tall as its message', () => {
    const [frame, content] = images.reports['/report/input'].height
    assert.ok(content > 2400 && frame >= content, `frame ${frame}, message ${content}`)
  })
})
