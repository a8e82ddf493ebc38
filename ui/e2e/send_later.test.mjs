// "Send later" in the composer through the real program: the message is queued in the
// outbox with its time in the program's form and shows in the "Naplánované" view, where
// it can be taken back or edited. Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, add_unreachable_account, ipc, open_session, record_toasts, start_peer, wait_toast } from './harness.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

describe('send later', { skip }, () => {
  let keyring, s, page
  before(async () => {
    keyring = await start_peer('gnome-keyring')
    s = await open_session({ env: keyring.env })
    page = s.page
    // Servers nobody answers: the message only waits in the outbox.
    await add_unreachable_account(page, 'Plánovač', 'planovac')
  })
  after(async () => {
    await s?.stop()
    keyring?.stop()
  })

  it('queues the composed message and lists it under Naplánované', async () => {
    await record_toasts(page)
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    await dialog.locator('.address-input input').first().fill('jan@example.org,')
    await dialog.locator('#compose-subject').fill('Pripomienka na zajtra')
    await dialog.locator('.rte-body').click()
    await page.keyboard.type('Nezabudni na poradu.')
    await dialog.getByRole('button', { name: 'Odoslať neskôr' }).click()
    await dialog.locator('.later-menu button').first().click()
    await dialog.waitFor({ state: 'detached' })
    await wait_toast(page, /^Odošle sa \S/)

    const listed = await ipc(page, 'outbox_list')
    assert.equal(listed.ok.length, 1, JSON.stringify(listed))
    assert.deepEqual(listed.ok[0].to, ['jan@example.org'])
    assert.equal(listed.ok[0].status, 'caka')
    // "Neskôr dnes" after 15:00 is three hours from now, so it may carry a sub-second part.
    assert.match(listed.ok[0].send_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/)

    await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).click()
    const row = page.locator('.rows.outbox .row').filter({ hasText: 'Pripomienka na zajtra' })
    await row.waitFor()
    assert.match(await row.textContent(), /jan@example\.org/)
    assert.match(await row.textContent(), /odošle sa/)
    await page.screenshot({ path: join(ARTIFACTS, 'outbox-list.png') })

    await row.getByRole('button', { name: 'Zrušiť' }).click()
    await page.getByText('Nič naplánované').waitFor()
    assert.deepEqual((await ipc(page, 'outbox_list')).ok, [])
  })

  // Taken back into the composer: "Zahodiť" leaves it planned at its time, and the edit
  // planned again replaces it, at the time the composer kept.
  it('a planned message edited: Zahodiť leaves it; planned again it keeps the edit', async () => {
    // Tomorrow on a whole minute: the composer's time field keeps minutes.
    const at = new Date(Math.floor((Date.now() + 24 * 3600 * 1000) / 60000) * 60000)
    const planned = async () => (await ipc(page, 'outbox_list')).ok.map((r) => [r.subject, Date.parse(r.send_at), r.status])
    async function open_edit(subject) {
      await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).click()
      await page.locator('.rows.outbox .row').filter({ hasText: subject }).getByRole('button', { name: 'Upraviť' }).click()
      const dialog = page.getByRole('dialog', { name: 'Úprava naplánovanej správy' })
      await dialog.waitFor()
      return dialog
    }
    const account = (await ipc(page, 'list_accounts')).ok[0].id
    const queued = await ipc(page, 'send_later', {
      accountId: account, sentFolder: null, sendAt: at.toISOString().replace(/\.\d+Z$/, '+00:00'),
      message: { to: ['jan@example.org'], subject: 'Porada v piatok', html: '<p>Ahoj</p>', text: 'Ahoj' },
    })
    assert.ok('ok' in queued, JSON.stringify(queued))
    await page.reload()
    await record_toasts(page)

    let dialog = await open_edit('Porada v piatok')
    assert.equal(await dialog.locator('#compose-subject').inputValue(), 'Porada v piatok')
    await dialog.getByRole('button', { name: 'Zahodiť' }).click()
    await dialog.getByRole('button', { name: 'Naozaj zahodiť?' }).click()
    await dialog.waitFor({ state: 'detached' })
    assert.deepEqual(await planned(), [['Porada v piatok', at.getTime(), 'caka']])
    await page.locator('.rows.outbox .row').filter({ hasText: 'Porada v piatok' }).waitFor()

    dialog = await open_edit('Porada v piatok')
    await dialog.locator('#compose-subject').fill('Porada v sobotu')
    await dialog.getByRole('button', { name: 'Odoslať neskôr' }).click()
    await dialog.locator('.later-menu').getByRole('button', { name: 'Naplánovať' }).click()
    await dialog.waitFor({ state: 'detached' })
    await wait_toast(page, /^Odošle sa \S/)
    assert.deepEqual(await planned(), [['Porada v sobotu', at.getTime(), 'caka']])
    await page.locator('.rows.outbox .row').filter({ hasText: 'Porada v sobotu' }).waitFor()
    await ipc(page, 'outbox_cancel', { id: (await ipc(page, 'outbox_list')).ok[0].id })
  })

  it("the scheduler's first pass tries a due entry and the window shows what happened", async () => {
    await record_toasts(page)
    const account = (await ipc(page, 'list_accounts')).ok[0].id
    const queued = await ipc(page, 'send_later', {
      accountId: account, message: { to: ['jan@example.org'], subject: 'Už mala odísť', html: '<p>x</p>' },
      sentFolder: null, sendAt: new Date(Date.now() - 60000).toISOString(),
    })
    assert.ok('ok' in queued, JSON.stringify(queued))
    // The scheduler passes every 30 s (the first 8 s after start); nobody listens on the
    // SMTP port, so the attempt fails.
    const deadline = Date.now() + 75000
    while ((await ipc(page, 'outbox_list')).ok[0]?.status !== 'chyba') {
      assert.ok(Date.now() < deadline, 'the scheduler never tried the due entry')
      await new Promise((r) => setTimeout(r, 500))
    }
    await wait_toast(page, 'Odoslanie zlyhalo: ')
    await page.locator('.sidebar .side-item').filter({ hasText: 'Naplánované' }).locator('.count.unread').waitFor()
    const [row] = (await ipc(page, 'outbox_list')).ok
    assert.equal(row.status, 'chyba')
    assert.equal(row.pokusy, 1)
  })
})
