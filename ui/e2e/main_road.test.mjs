// The mail view on the stand-in: the reader's "Do Adresára" for an unknown sender, the older
// mail of a short first page, the archive search of the typed words without AI, and a failed
// AI search that leaves no bar behind.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, record_toasts, until, wait_toast } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'
import { watch_requests } from './page_quiet.mjs'

function summary(uid, subject, from_email = 'nova@dodavatel.example') {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Nová Dodávateľka', from_email,
    date: `2026-12-${String(10 + (uid % 5)).padStart(2, '0')}T10:00:00Z`, seen: true, flagged: false, snippet: '', size: 900,
    has_attachments: false, message_id: `<m${uid}@dodavatel.example>`, thread_id: '',
  }
}
const ROWS = [summary(3, 'Ponuka'), summary(2, 'Faktúra', 'znamy@firma.example'), summary(1, 'Zmluva')]
const detail = (r) => ({
  uid: r.uid, subject: r.subject, from: `Nová Dodávateľka <${r.from_email}>`, to: 'ja@firma.example', cc: '', date: r.date,
  html: '<p>Dobrý deň.</p>', text: null, message_id: r.message_id, in_reply_to: '', receipt_to: '', attachments: [],
})
const ARCHIVED = [summary(90, 'Stará zmluva o nájme')]

describe('the mail view on the road', () => {
  let s, page, net
  const calls = (cmd) => s.target.calls.filter((c) => c.cmd === cmd)
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: ROWS,
      messages: Object.fromEntries(ROWS.map((r) => [`a1|INBOX|${r.uid}`, detail(r)])),
      commands: {
        get_profile: () => ({
          version: 1, appearance: { theme: 'light', threads: false }, groups: [], account_groups: {}, snoozes: [],
          kabrix: { url: 'https://kabrix.example' }, ai: { enabled: true },
        }),
        // The server holds more than the short first page (the spam pass took some meanwhile).
        list_folders: () => ({ folders: [{ name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 240 }], offline: null }),
        search_contacts: (a) =>
          a.q === 'znamy@firma.example' ? [{ id: 'k1', source: 'kabrix', name: 'Známy', email: 'Znamy@firma.example', phone: '', company: '', position: '', companies: [] }]
          : a.vsetky ? [{ id: 'mf1', source: 'kabrix', name: 'Firma bez adresy s.r.o.', email: '', phone: '', company: '', position: '', companies: [] }] : [],
        ai_hladanie: () => {
          throw 'Model nebeží.'
        },
        hladaj_na_serveri: () => [ARCHIVED, 'z 1 účtu'],
      },
    })
    page = s.page
    net = watch_requests(page)
    await record_toasts(page)
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  it('offers "Do Adresára" for an unknown sender only, and the dialog knows firms without an address', async () => {
    await page.locator('.row').filter({ hasText: 'Faktúra' }).click()
    await page.locator('.reader-subject').filter({ hasText: 'Faktúra' }).waitFor()
    await net.quiet()
    assert.equal(await page.getByRole('button', { name: 'Do Adresára' }).count(), 0, 'a known sender')
    await page.locator('.row').filter({ hasText: 'Ponuka' }).click()
    const add = page.getByRole('button', { name: 'Do Adresára' })
    await add.waitFor()
    assert.equal(await add.getAttribute('title'), 'Uložiť odosielateľa do Adresára Kabrixa')
    await add.click()
    const dialog = page.getByRole('dialog', { name: 'Nový kontakt do Adresára' })
    await dialog.waitFor()
    // The dialog asks for the firms as it opens, without waiting for them to show itself.
    await until(() => calls('search_contacts').some((c) => c.args.vsetky === true))
    assert.ok(calls('search_contacts').some((c) => c.args.q === '' && c.args.vsetky === true), 'firms asked with vsetky')
    await dialog.getByRole('button', { name: 'Zrušiť' }).click()
    await dialog.waitFor({ state: 'detached' })
  })

  it('offers older mail when the first page came back short but the server holds more', async () => {
    await page.getByRole('button', { name: 'Načítať staršie správy' }).waitFor({ timeout: 5000 })
  })

  it('a failed AI search leaves no bar, and "Hľadať v archíve" searches the typed words', async () => {
    await page.locator('#search').fill('zmluva nájom')
    await page.locator('.ai-btn').click()
    await wait_toast(page, 'AI hľadanie: Model nebeží.')
    assert.equal(await page.locator('.ai-bar').count(), 0)
    await page.getByRole('button', { name: 'Hľadať v archíve' }).click()
    await page.locator('.row').filter({ hasText: 'Stará zmluva o nájme' }).waitFor()
    // The words as typed, then without accents (the server compares accents).
    const asked = calls('hladaj_na_serveri').slice(-2).map((c) => c.args)
    assert.deepEqual(asked.map((a) => a.filter.slova), [['zmluva', 'nájom'], ['zmluva', 'najom']])
    assert.deepEqual(asked.map((a) => a.ucet), [null, null])
    assert.match(await page.locator('.ai-bar').textContent(), /z archívu na serveri/)
  })
})

describe('moves from the toolbar, the keys and the bulk bar can be taken back', () => {
  let s, page
  const order = []
  const FOLDERS = [
    { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 3 },
    { name: 'Archive', display: 'Archive', delimiter: '/', role: 'Archive', unread: 0, total: 0 },
  ]
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: ROWS,
      messages: Object.fromEntries(ROWS.map((r) => [`a1|INBOX|${r.uid}`, detail(r)])),
      commands: {
        list_folders: () => ({ folders: FOLDERS, offline: null }),
        bulk: (a) => (order.push(`bulk ${a.action}`), a.refs.length),
        cached_headers: (a) => (order.push(`list ${a.folder}`), a.folder === 'INBOX' ? ROWS : []),
        sync_folder: (a) => (order.push(`sync ${a.folder}`), a.folder === 'INBOX' ? ROWS : []),
      },
    })
    page = s.page
    // The page's timers run on Playwright's clock, in step with real time unless a test stops it.
    await page.clock.install()
    await page.locator('.row').nth(2).waitFor()
  })
  after(async () => s?.stop())

  it('"e" archives with "Späť", and "Späť" brings the message back unsent', async () => {
    await page.locator('.row').filter({ hasText: 'Ponuka' }).click()
    await page.locator('.reader-subject').filter({ hasText: 'Ponuka' }).waitFor()
    await page.locator('.reader-subject').click()
    // The page's time stands while "Späť" is found and clicked: on a busy machine that can take
    // longer than the undo time, after which the move would rightly have gone.
    await page.clock.pauseAt(Date.now() + 1000)
    await page.keyboard.press('e')
    const undo = page.locator('.undo-toast')
    await undo.filter({ hasText: 'Archivované: 1' }).waitFor()
    assert.equal(await page.locator('.row').filter({ hasText: 'Ponuka' }).count(), 0)
    await undo.getByRole('button', { name: 'Späť' }).click()
    await page.locator('.row').filter({ hasText: 'Ponuka' }).waitFor()
    await page.clock.runFor(6000)
    await page.clock.resume()
    assert.ok(!order.some((o) => o.startsWith('bulk')), 'nothing reached the server')
  })

  it('the bulk bar archives with "Späť"; another view opened meanwhile sees the move done and gets no old rows', async () => {
    for (const subject of ['Zmluva', 'Faktúra']) await page.locator('.row').filter({ hasText: subject }).locator('.pick').click()
    await page.locator('.bulk-bar').getByRole('button', { name: /Archivovať/ }).click()
    await page.locator('.undo-toast').filter({ hasText: 'Archivované: 2' }).waitFor()
    order.length = 0
    await page.locator('.sidebar').getByText('Archív').first().click()
    await page.waitForFunction(() => !document.querySelector('.undo-toast'))
    // The toast goes when the move is taken from it; the move, the folder's read and then its
    // sync (asked once the read rows are shown) reach the stand-in after that.
    await until(() => order.includes('sync Archive'))
    assert.equal(order[0], 'bulk archive', `the move goes before the folder is read: ${order.join(', ')}`)
    assert.equal(await page.locator('.row').count(), 0, 'the archive shows what its server answers, no rows of the inbox')
  })
})
