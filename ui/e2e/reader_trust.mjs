// What the reader trusts, for the browser tests of both engines: a message whose display name
// shows an address on the "Vždy od" list while it comes from another, with a remote image, and
// links whose text claims a bank's address in the ways a sender can make text read one way and
// the link go another.

/** The address on the "Vždy od" list, shown in the display name of a message from elsewhere. */
export const LISTED = 'boss@test.local'
export const SENDER = 'zly@cudzi.example'

// [id, the link's content, its href, more attributes, the warning the status line must show
// (null: none)]. Each href has a path of its own, by which the status line is told apart.
const WARNED = '⚠ Text ukazuje www.banka.sk, ale odkaz vedie na zly.example'
export const LINKS = [
  ['redirect', 'www.banka.sk', 'https://zly.example/r?url=https://www.banka.sk/', '', WARNED],
  ['hidden', '<span style="display:none">Kliknite na </span>www.banka.sk', 'https://zly.example/p', '', WARNED],
  ['rlo', '&#x202E;ks.aknab.www', 'https://zly.example/q', '', WARNED],
  ['cssbidi', 'ks.aknab.www', 'https://zly.example/s', ' style="direction:rtl;unicode-bidi:bidi-override"', WARNED],
  ['fullwidth', 'ｗｗｗ．ｂａｎｋａ．ｓｋ', 'https://zly.example/t', '', WARNED],
  ['zerowidth', 'www.ban&#x200B;ka.sk', 'https://zly.example/z', '', WARNED],
  ['backslash', 'www.banka.sk', 'https://zly.example\\@www.banka.sk/', '', WARNED],
  ['address', 'podpora@banka.sk', 'https://zly.example/m', '', '⚠ Text ukazuje banka.sk, ale odkaz vedie na zly.example'],
  ['own', 'www.banka.sk', 'https://www.banka.sk/ucet', '', null],
]
// Text a style sheet would write into a link: the view shows none of it.
export const GENERATED_ID = 'generated'

/** The list row and the detail of the message, for the image host H. */
export function trust_message(H) {
  const html =
    `<p>Dobrý deň, overte si účet.</p><img src="http://${H}/trust/pixel.gif" width="20" height="20" alt="">` +
    `<style>.g::before { content: "www.banka.sk" } .g2::after { content: attr(title) }</style>` +
    LINKS.map(([id, inner, href, attrs]) => `<p><a id="${id}" href="${href}"${attrs}>${inner}</a></p>`).join('') +
    `<p><a id="${GENERATED_ID}" href="https://zly.example/g"><span class="g"></span><span class="g2" title="banka.sk"></span></a></p>`
  const detail = {
    uid: 21, subject: 'Overte si účet', from: `"Boss <${LISTED}>" <${SENDER}>`, from_email: SENDER, to: 'ja@firma.example', cc: '',
    date: new Date().toISOString(), html, text: null, attachments: [], message_id: '<t21@cudzi.example>', in_reply_to: '', receipt_to: '',
  }
  const row = {
    account_id: 'a1', folder: 'INBOX', uid: 21, subject: 'Overte si účet', from_name: LISTED, from_email: SENDER,
    date: new Date().toISOString(), seen: false, flagged: false, snippet: '', size: 3000, has_attachments: false,
    message_id: '<t21@cudzi.example>', thread_id: '<t21@cudzi.example>',
  }
  return { row, detail }
}

/**
 * Runs in the page (it uses nothing from outside itself): for each link of the reader's view
 * (`host`, the frame), the warning line the status line shows while the pointer is on it (put
 * there by `point(link)` where given: the native window's real pointer), and
 * the text the style sheet generates in the generated-content link.
 */
export async function status_lines(host, { ids, generated_id }, point = null) {
  const doc = host.contentDocument
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
  const out = {}
  for (const id of ids) {
    const a = doc.getElementById(id)
    const path = new URL(a.href).pathname
    if (point) await point(a)
    else a.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, composed: true }))
    let line = null
    for (let t = 0; t < 100; t++) {
      const status = document.querySelector('.stav-odkazu')
      if (status && status.textContent.includes(path)) {
        line = [...status.children].map((c) => c.textContent.trim()).find((x) => x.startsWith('⚠')) ?? null
        break
      }
      await sleep(50)
    }
    out[id] = line
    if (!point) a.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, composed: true, relatedTarget: document.body }))
  }
  const g = doc.getElementById(generated_id)
  const win = doc.defaultView
  out[generated_id] = [...g.querySelectorAll('span')].map((s) => [win.getComputedStyle(s, '::before').content, win.getComputedStyle(s, '::after').content].join(' ')).join(' ')
  return out
}

/**
 * The same lines in the native window, whose view has an opaque origin: runs in the page with
 * the probe's tools `t` (native_window.mjs), the real pointer put on each link of the view in
 * `host`, the status line read in the page, the generated text in the view.
 */
export async function frame_status_lines(t, host, { ids, generated_id }) {
  const out = {}
  for (const id of ids) {
    const [href] = await t.frame(host, [['href', `#${id}`]])
    const path = new URL(href).pathname
    await t.input([['move', ...(await t.frame_middle(host, `#${id}`))]])
    let line = null
    for (let i = 0; i < 100; i++) {
      const status = document.querySelector('.stav-odkazu')
      if (status && status.textContent.includes(path)) {
        line = [...status.children].map((c) => c.textContent.trim()).find((x) => x.startsWith('⚠')) ?? null
        break
      }
      await t.sleep(50)
    }
    out[id] = line
  }
  ;[out[generated_id]] = await t.frame(host, [['generated', `#${generated_id}`]])
  return out
}

/**
 * The same lines in Chromium, whose view has an opaque origin: the page's pointer put on each
 * link of the view, the status line read in the page, the generated text in the view.
 */
export async function pointer_lines(page, { ids, generated_id }) {
  const mail = page.frameLocator('.reader-mail')
  const out = {}
  for (const id of ids) {
    const link = mail.locator(`#${id}`)
    const path = new URL(await link.evaluate((a) => a.href)).pathname
    await link.hover()
    const seen = await page.waitForFunction((path) => {
      const status = document.querySelector('.stav-odkazu')
      if (!status?.textContent.includes(path)) return false
      return { line: [...status.children].map((c) => c.textContent.trim()).find((x) => x.startsWith('⚠')) ?? null }
    }, path)
    out[id] = (await seen.jsonValue()).line
    await page.mouse.move(0, 0)
  }
  out[generated_id] = await mail.locator(`#${generated_id}`).evaluate((g) => {
    const win = g.ownerDocument.defaultView
    return [...g.querySelectorAll('span')].map((s) => [win.getComputedStyle(s, '::before').content, win.getComputedStyle(s, '::after').content].join(' ')).join(' ')
  })
  return out
}

/** The argument of status_lines. */
export const STATUS_ARG = { ids: LINKS.map(([id]) => id), generated_id: GENERATED_ID }

/** Checks what status_lines answered. */
export function check_lines(assert, got) {
  for (const [id, , , , warn] of LINKS) assert.equal(got[id], warn, id)
  assert.doesNotMatch(got[GENERATED_ID], /banka|attr|"/, 'no generated text')
}

/** Why the reader holds back the images of the forged listed sender. */
export const FORGED_WHY = 'Doména test.local túto správu neoverila (DMARC).'

/**
 * Two messages whose parsed From is the listed address, each with a remote image: one its
 * domain refused (DMARC and SPF failed: a forgery), one it vouched for. Older than the trust
 * message, so they list below it.
 */
export function listed_messages(H) {
  const at = (h) => new Date(Date.now() - h * 3600e3).toISOString()
  const one = (uid, subject, overenie, hours) => ({
    row: {
      account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Boss', from_email: LISTED, date: at(hours), seen: false,
      flagged: false, snippet: '', size: 3000, has_attachments: false, message_id: `<t${uid}@test.local>`, thread_id: `<t${uid}@test.local>`,
    },
    detail: {
      uid, subject, from: `Boss <${LISTED}>`, from_email: LISTED, to: 'ja@firma.example', cc: '', date: at(hours),
      html: `<p>${subject}</p><img src="http://${H}/trust/${uid}.gif" width="20" height="20" alt="">`, text: null, attachments: [],
      message_id: `<t${uid}@test.local>`, in_reply_to: '', receipt_to: '', reply_to: '', overenie,
    },
  })
  return [
    one(22, 'Podvrh od šéfa', { spf: 'fail', dkim: '', dmarc: 'fail', zdroj: 'mx.firma.example', reply_to: '', nezhoda_reply_to: false,
      meno_ina_adresa: '', varovania: ['Doména odosielateľa túto správu neoverila (DMARC).'], overena_domena: false, dovod_neoverenia: FORGED_WHY }, 1),
    one(23, 'Naozaj od šéfa', { spf: 'pass', dkim: 'pass', dmarc: 'pass', zdroj: 'mx.firma.example', reply_to: '', nezhoda_reply_to: false,
      meno_ina_adresa: '', varovania: [], overena_domena: true, dovod_neoverenia: '' }, 2),
  ]
}
