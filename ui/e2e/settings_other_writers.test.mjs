// The settings window while another writer stores the profile, through the real program: a
// sync pull brings a signature from a second device (a second program against the same sync
// server) while the window has an unsaved edit, and the account import of the companion
// platform stores groups; "Uložiť" keeps what the other writer stored and the user's edit.
// Needs TARVION_BIN.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ipc, open_session, start_peer, start_target } from './harness.mjs'
import { open_platform_session, pair } from './kabrix_platform.mjs'
import { openSettings } from './settings_support.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false
const EMAIL = 'jana@priklad.test'
const PASSWORD = 'dlhé hlavné heslo'

/** One command to a program without a page, as its front end would send it. */
async function call(target, cmd, args = {}) {
  const base = new URL(target.url)
  const token = /token=([0-9a-f]+)/.exec(base.hash)[1]
  const res = await fetch(new URL('/ipc', base.origin), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': token },
    body: JSON.stringify({ cmd, args }),
  })
  const answer = await res.json()
  if (!('ok' in answer)) throw new Error(`${cmd}: ${answer.error}`)
  return answer.ok
}

async function ok(page, cmd, args = {}) {
  const answer = await ipc(page, cmd, args)
  assert.ok('ok' in answer, `${cmd}: ${answer.error}`)
  return answer.ok
}

async function biggerFont(d) {
  await d.locator('[data-section="appearance"]').click()
  await d.getByRole('button', { name: 'Väčšie písmo' }).click()
  await d.locator('.settings-status').getByText('Neuložené zmeny: Vzhľad').waitFor()
}

describe('settings window and a sync pull', { skip }, () => {
  const started = []
  let page, second
  before(async () => {
    const server = await start_peer('sync-stub')
    started.push(() => server.stop())
    const keyringA = await start_peer('gnome-keyring')
    started.push(() => keyringA.stop())
    const keyringB = await start_peer('gnome-keyring')
    started.push(() => keyringB.stop())
    const s = await open_session({ env: keyringA.env })
    started.push(() => s.stop())
    page = s.page
    second = await start_target({ env: keyringB.env })
    started.push(() => second.stop())
    const setup = { email: EMAIL, password: PASSWORD, url: server.env.URL }
    await ok(page, 'sync_setup', { ...setup, device: 'notebook' })
    await call(second, 'sync_setup', { ...setup, device: 'stolný' })
  })
  after(async () => {
    for (const end of started.reverse()) await end()
  })

  it('"Uložiť" keeps the signature a pull brought while the window was open', async () => {
    await page.reload()
    const d = await openSettings(page)
    await biggerFont(d)

    // The other device adds a signature; this one pulls it, as its timer would (or the
    // window's own timer was quicker: then it is there already).
    const theirs = await call(second, 'get_profile')
    const signature = { id: 'zo-stola', name: 'Zo stola', source: '', html: '<b>Jana zo stola</b>', mobile_html: '', default_for: [] }
    await call(second, 'set_profile', { profile: { ...theirs, signatures: [signature] }, zmenene: ['signatures'] })
    assert.ok(['stiahnuté zo servera', 'rovnaké'].includes(await ok(page, 'sync_now')))
    assert.deepEqual((await ok(page, 'get_profile')).signatures.map((s) => s.id), ['zo-stola'])

    // The window takes the pulled document in and keeps its own edit on top.
    await d.locator('[data-section="signatures"]').click()
    await d.locator('.sig-row', { hasText: 'Zo stola' }).waitFor()
    await d.locator('.settings-status').getByText('Neuložené zmeny: Vzhľad').waitFor()
    await d.getByRole('button', { name: 'Uložiť', exact: true }).click()
    // The window closes once the save has answered, which is after its sync ran.
    await d.waitFor({ state: 'detached' })

    const stored = await ok(page, 'get_profile')
    assert.deepEqual(stored.signatures.map((s) => s.id), ['zo-stola'])
    assert.equal(stored.appearance.font_size, 15)
    // And the other device gets both with its next sync.
    await call(second, 'sync_now')
    const there = await call(second, 'get_profile')
    assert.deepEqual(there.signatures.map((s) => s.id), ['zo-stola'])
    assert.equal(there.appearance.font_size, 15)
  })
})

describe('settings window and the account import', { skip }, () => {
  let session, page
  before(async () => {
    session = await open_platform_session()
    page = session.page
  })
  after(async () => session?.stop())

  it('"Uložiť" after the import keeps its groups and account groups', async () => {
    const d = await pair(page, session.platform)
    await biggerFont(d)
    await d.locator('[data-section="kabrix"]').click()
    await d.locator('.kabrix-import').click()
    await d.locator('.kabrix-import-run').click()
    await d.locator('.kabrix-plan').waitFor({ state: 'detached' })
    const imported = await ok(page, 'get_profile')
    assert.ok(imported.groups.length > 0, JSON.stringify(imported.groups))
    assert.ok(Object.keys(imported.account_groups).length > 0)

    await d.locator('.settings-status').getByText('Neuložené zmeny: Vzhľad').waitFor()
    await d.getByRole('button', { name: 'Uložiť', exact: true }).click()
    await d.waitFor({ state: 'detached' })
    const stored = await ok(page, 'get_profile')
    assert.deepEqual(stored.groups, imported.groups)
    assert.deepEqual(stored.account_groups, imported.account_groups)
    assert.equal(stored.appearance.font_size, 15)
  })
})
