// The reader in Chromium: each attachment's menu opens beside its own attachment, a thread
// message that cannot be loaded says so, and "Do spamu aj budúce" moves the message to Junk
// before it runs the rules over the mailbox.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session, settled, until } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

const THREAD = '<t@obchod.example>'
function summary(uid, subject, date) {
  return {
    account_id: 'a1', folder: 'INBOX', uid, subject, from_name: 'Obchod', from_email: 'info@obchod.example',
    date, seen: true, flagged: false, snippet: 'úryvok ' + uid, size: 1000, has_attachments: uid === 2,
    message_id: `<r${uid}@obchod.example>`, thread_id: THREAD,
  }
}
const ROWS = [summary(2, 'Faktúra', '2026-12-10T10:00:00Z'), summary(1, 'Objednávka', '2026-12-09T10:00:00Z')]
const DETAIL = {
  uid: 2, subject: 'Faktúra', from: 'Obchod <info@obchod.example>', to: 'ja@firma.example', cc: '', date: ROWS[0].date,
  html: '<p>V prílohe.</p>', text: null, message_id: '<r2@obchod.example>', in_reply_to: '', receipt_to: '',
  attachments: [
    { name: 'faktura-s-dlhym-nazvom-2026.pdf', mime: 'application/pdf', size: 20000 },
    { name: 'dodaci-list.pdf', mime: 'application/pdf', size: 9000 },
    { name: 'obrazok.png', mime: 'image/png', size: 5000 },
  ],
}

describe('reader', () => {
  let s, page
  const order = []
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: ROWS,
      messages: { 'a1|INBOX|2': DETAIL },
      commands: {
        set_profile: (a) => (order.push('set_profile'), a.profile),
        bulk: async (a) => {
          await new Promise((r) => setTimeout(r, 400))
          order.push('bulk ' + a.action)
          return a.refs.length
        },
        spam_uplatnit_teraz: () => (order.push('spam_uplatnit_teraz'), 0),
      },
    })
    page = s.page
    await page.locator('.row').first().click()
    await page.locator('.reader-subject').waitFor()
  })
  after(async () => s?.stop())

  it("each attachment's menu opens beside its attachment", async () => {
    const items = page.locator('.attachments .att-item')
    assert.equal(await items.count(), 3)
    for (let i = 0; i < 3; i++) {
      await items.nth(i).getByRole('button', { name: 'Ďalšie akcie s prílohou' }).click()
      const menu = items.nth(i).locator('.menu')
      await menu.waitFor()
      await settled(menu)
      const [att, box] = await Promise.all([items.nth(i).locator('.attachment').boundingBox(), menu.boundingBox()])
      assert.ok(box.y >= att.y + att.height - 1 && box.y - (att.y + att.height) < 16, `menu ${i} right below its attachment`)
      assert.ok(box.x < att.x + att.width + 40 && box.x + box.width > att.x, `menu ${i} overlaps its attachment horizontally`)
      await page.keyboard.press('Escape')
      await menu.waitFor({ state: 'detached' })
    }
  })

  it('a thread message that cannot be loaded says so', async () => {
    await page.locator('.thread-line').first().click()
    const err = page.locator('.thread-item [role="alert"]')
    await err.waitFor()
    assert.match(await err.textContent(), /^Správu sa nepodarilo načítať: Správa sa nenašla\.$/)
    assert.equal(await page.getByRole('button', { name: 'Rozbaliť všetky' }).count(), 1)
  })

  it('"Do spamu aj budúce" moves the message before the rules run', async () => {
    await page.getByRole('button', { name: 'Spam', exact: true }).click()
    const choice = page.getByRole('button', { name: /^Do spamu aj všetky budúce od / })
    await choice.waitFor()
    await settled(choice.locator('..'))
    const [col, menu] = await Promise.all([page.locator('.reader-col').boundingBox(), choice.locator('..').boundingBox()])
    assert.ok(menu.x >= col.x, 'the spam menu opens inside the reader, not cut off at its left edge')
    await choice.click()
    await page.getByRole('alertdialog').getByRole('button', { name: 'Do spamu aj budúce' }).click()
    await until(() => order.includes('spam_uplatnit_teraz'))
    assert.deepEqual(order, ['set_profile', 'bulk junk', 'spam_uplatnit_teraz'])
  })
})
