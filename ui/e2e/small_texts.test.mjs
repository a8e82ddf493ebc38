// Small things a new user meets, against the stand-in: a message moves to a folder from the
// reader's toolbar and from the selection bar (not only by the context menu), key hints name
// Ctrl off a Mac, and folders are named as the sidebar names them ("Odoslané", "Odložené").
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

const summary = (uid, subject) => ({
  account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Eva', from_email: 'eva@firma.example',
  date: new Date(Date.now() - uid * 60000).toISOString(), seen: true, flagged: false, snippet: '', size: 1000, has_attachments: false,
  message_id: `<m${uid}@firma.example>`, thread_id: `<m${uid}@firma.example>`,
})
const ROWS = [summary(1, 'Prvá'), summary(2, 'Druhá'), summary(3, 'Tretia')]
const detail = (r) => ({ uid: r.uid, subject: r.subject, from: 'Eva <eva@firma.example>', to: ACCOUNT.email, cc: '', date: r.date, html: null, text: 'Text.', attachments: [], message_id: r.message_id, in_reply_to: '' })

describe('small texts and moving', () => {
  let s, page
  const moves = () => s.target.calls.filter((c) => c.cmd === 'move_message').map((c) => [c.args.uid, c.args.target])
  before(async () => {
    s = await open_session({
      stubOnly: true, accounts: [ACCOUNT], rows: ROWS,
      messages: Object.fromEntries(ROWS.map((r) => [`a1|INBOX|${r.uid}`, detail(r)])),
      commands: {
        list_folders: () => ({
          folders: [
            { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 0, total: 3 },
            { name: 'Sent', display: 'Sent', delimiter: '/', role: 'Sent', unread: 0, total: 0 },
            { name: 'Projekty', display: 'Projekty', delimiter: '/', role: '', unread: 0, total: 0 },
          ],
          offline: null,
        }),
        move_message: () => null,
        set_seen: () => null,
        search_contacts: () => [],
      },
    })
    page = s.page
    await page.locator('.row').nth(2).waitFor()
  })
  after(async () => s?.stop())

  it('the page says it is Slovak, so a screen reader and the spelling check read it as Slovak', async () => {
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'sk')
  })

  it('"Presunúť" in the reader\'s toolbar moves the open message', async () => {
    await page.locator('.row', { hasText: 'Prvá' }).click()
    await page.locator('.reader-subject', { hasText: 'Prvá' }).waitFor()
    await page.locator('.reader-toolbar').getByRole('button', { name: 'Presunúť do priečinka' }).click()
    const sheet = page.getByRole('dialog', { name: 'Akcie: Prvá' })
    await sheet.getByRole('button', { name: 'Projekty' }).click()
    await page.locator('.undo-toast', { hasText: 'Presunuté do „Projekty“' }).waitFor()
    await page.locator('.row', { hasText: 'Prvá' }).waitFor({ state: 'detached' })
    await until(() => moves().length === 1)
    assert.deepEqual(moves(), [[1, 'Projekty']])
  })

  it('"Presunúť…" in the selection bar moves the picked messages together', async () => {
    for (const subject of ['Druhá', 'Tretia']) await page.locator('.row', { hasText: subject }).locator('.pick').click()
    await page.locator('.bulk-bar').getByRole('button', { name: 'Presunúť…' }).click()
    const sheet = page.locator('.sheet')
    await sheet.getByText('Presunúť 2 správy do priečinka').waitFor()
    await sheet.getByRole('button', { name: 'Projekty' }).click()
    await page.locator('.undo-toast', { hasText: '2 správy presunuté do „Projekty“' }).waitFor()
    await until(() => moves().length === 3)
    assert.deepEqual(moves().slice(1).sort(), [[2, 'Projekty'], [3, 'Projekty']])
  })

  it('the composer names Ctrl and the sent folder as the sidebar does', async () => {
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    assert.equal(await dialog.locator('.rte-placeholder').textContent(), 'Napíš správu… (Ctrl+B tučné, Ctrl+K odkaz, obrázok vlož alebo pretiahni)')
    assert.ok(!(await dialog.innerHTML()).includes('⌘'), 'no Command key sign off a Mac')
    assert.equal(await dialog.getByRole('button', { name: 'Tučné', exact: true }).getAttribute('title'), 'Tučné (Ctrl+B)')
    await dialog.getByText('Po odoslaní sa správa automaticky uloží do priečinka Odoslané v účte', { exact: false }).waitFor()
    await dialog.getByRole('button', { name: 'Zahodiť' }).click()
    await dialog.waitFor({ state: 'detached' })
  })
})
