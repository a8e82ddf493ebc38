// The settings window's own sections against the stand-in: the appearance preview bar, the
// swipe settings as stored texts, where a group signature applies, the default mail program,
// deleting a group with its accounts, the remembered dialog size and the narrow-screen list.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { default_profile } from './stub_server.mjs'
import { until } from './harness.mjs'
import { openSettings, profile_session } from './settings_support.mjs'

const DIALOG = { name: 'Nastavenia' }

const width = (d) => d.evaluate((el) => el.offsetWidth)

describe('settings sections (stand-in)', () => {
  let s, page, state
  const saved = {
    ...default_profile(),
    groups: [{ id: 'g1', name: 'Práca', color: '#1e3a6e' }],
    account_groups: { 'ja@firma.example': 'g1' },
    signatures: [{ id: 's1', name: 'Firemný', source: '', html: '<b>Ján</b>', mobile_html: '', default_for: ['grp:g1'] }],
  }
  let mailStatus = { podporovane: true, je_tarvion: false, aplikacia: 'Iná pošta', cesta: '', tato_cesta: '' }
  before(async () => {
    s = await profile_session(saved, () => ({
      delete_account: () => null,
      predvoleny_mail_stav: () => mailStatus,
      predvoleny_mail_nastav: () => (mailStatus = { ...mailStatus, je_tarvion: true }),
    }))
    page = s.page
    state = s.state
  })
  after(async () => s?.stop())

  it('a group signature says which accounts it serves now', async () => {
    const d = await openSettings(page)
    await d.locator('.sig-served').getByText('Teraz platí pre: Práca.').waitFor()
  })

  it('"Pozrieť appku" hides the dialog behind the preview bar and Escape brings it back', async () => {
    const d = page.getByRole('dialog', DIALOG)
    await d.locator('[data-section="appearance"]').click()
    await d.locator('.theme-choice', { hasText: 'Tmavá' }).click()
    await d.getByRole('button', { name: 'Pozrieť appku' }).click()
    const bar = page.getByRole('region', { name: 'Náhľad vzhľadu' })
    await bar.getByText('neuložené — takto bude Tarvion vyzerať').waitFor()
    assert.equal(await d.isVisible(), false)
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark')
    await page.keyboard.press('Escape')
    await d.waitFor()
    assert.equal(await bar.count(), 0)
  })

  it('swipe settings are written back as their stored texts', async () => {
    const d = page.getByRole('dialog', DIALOG)
    const left = d.locator('.swipe-left')
    await left.locator('.swipe-row-3').selectOption('archiv')
    await left.getByLabel('Dlhé potiahnutie vykoná 1. akciu').uncheck()
    const right = d.locator('.swipe-right')
    await right.getByRole('button', { name: 'Ponuka tlačidiel' }).click()
    await right.locator('.swipe-row-2').selectOption('kos')
    await d.locator('.settings-status').getByText('Neuložené zmeny: Vzhľad').waitFor()
    await d.getByRole('button', { name: 'Uložiť', exact: true }).click()
    await d.waitFor({ state: 'detached' })
    assert.equal(state.profile.appearance.swipe_left, 'ponuka:kos,hviezdicka,archiv|nic')
    assert.equal(state.profile.appearance.swipe_right, 'ponuka:prepnut_citanie,kos|prva')
    assert.equal(state.profile.appearance.theme, 'dark')
  })

  it('the default mail program box sets Tarvion at once', async () => {
    const d = await openSettings(page)
    await d.locator('[data-section="accounts"]').click()
    await d.getByText('Iná pošta').waitFor()
    await d.getByRole('button', { name: 'Nastaviť Tarvion ako predvolený e-mail' }).click()
    await d.getByText('✓ Tarvion je predvolený e-mail.').waitFor()
  })

  it('"…aj účty" deletes the accounts at once; the group goes only with "Uložiť"', async () => {
    const d = page.getByRole('dialog', DIALOG)
    await d.getByRole('button', { name: '…aj účty' }).click()
    await d.getByRole('button', { name: 'Naozaj zmazať skupinu aj 1 účet z tohto zariadenia' }).click()
    await d.locator('.group-row').waitFor({ state: 'detached' })
    await d.locator('.settings-status').getByText('Neuložené zmeny: Účty').waitFor()
    // The group leaves the window at once; its account's deletion is asked for after that.
    const deletions = () => s.target.calls.filter((c) => c.cmd === 'delete_account')
    await until(() => deletions().length > 0)
    assert.deepEqual(deletions().map((c) => c.args.id), ['a1'])
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).click()
    await page.getByRole('dialog', { name: 'Uložiť zmeny?' }).getByRole('button', { name: 'Nie, zahodiť' }).click()
    await d.waitFor({ state: 'detached' })
    assert.deepEqual(state.profile.groups.map((g) => g.id), ['g1'])
  })

  it('the dragged size stops at 640 px, is remembered, and a double click forgets it', async () => {
    const d = await openSettings(page)
    const e = d.locator('[data-handle="e"]')
    const box = await e.boundingBox()
    await page.mouse.move(box.x + 3, box.y + box.height / 2)
    await page.mouse.down()
    await page.mouse.move(box.x - 600, box.y + box.height / 2, { steps: 4 })
    await page.mouse.up()
    assert.equal(await width(d), 640)
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('settingsSize'))).w, 640)
    assert.match(await e.getAttribute('title'), / · dvojklik = pôvodná$/)
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).click()
    await d.waitFor({ state: 'detached' })
    await openSettings(page)
    assert.equal(await width(d), 640)
    await d.locator('[data-handle="se"]').dblclick()
    assert.equal(await page.evaluate(() => localStorage.getItem('settingsSize')), null)
    assert.ok((await width(d)) > 640)
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).click()
  })

  it('a narrow screen starts with the section list and opens one section at a time', async () => {
    await page.setViewportSize({ width: 420, height: 800 })
    try {
      const d = await openSettings(page)
      await d.locator('[data-section="signatures"]').getByText('pre účty a skupiny').waitFor()
      assert.equal(await d.locator('.settings-head').count(), 0)
      await d.locator('[data-section="rules"]').click()
      await d.locator('.settings-head h2', { hasText: 'Pravidlá' }).waitFor()
      assert.equal(await d.locator('.settings-nav').count(), 0)
      assert.equal(await width(d), 420)
      await d.getByRole('button', { name: 'Späť na zoznam nastavení' }).click()
      await d.locator('[data-section="rules"]').waitFor()
    } finally {
      await page.setViewportSize({ width: 1400, height: 860 })
    }
  })
})
