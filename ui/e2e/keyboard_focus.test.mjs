// Keyboard only in Chromium: the composer takes the focus where typing belongs, keeps Tab inside
// itself in the order To → Subject → body → the rest, and gives the focus back when it closes;
// Esc in the search box hands the keys back to the list, which is one tab stop with the reader's
// toolbar right after it. And what a screen reader is told on the way, read from Chromium's
// accessibility tree: rows as one sentence, states, names, what the live regions say.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ax_nodes, open_session, until } from './harness.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'
import { default_profile } from './stub_server.mjs'

const EVA = { from_name: 'Eva Nováková', snippet: 'Ahoj' }
const ROWS = [
  inbox_row(1, 'Porada v piatok', '2026-12-10T10:00:00Z', { ...EVA, seen: false }),
  inbox_row(2, 'Faktúra', '2026-12-09T10:00:00Z', { ...EVA, flagged: true, has_attachments: true }),
  inbox_row(3, 'Výlet', '2026-12-08T10:00:00Z', EVA),
]

// What has the focus, told in words a test can compare.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement
    if (!el || el === document.body) return 'body'
    if (el.closest('.address-input')) return 'to'
    if (el.id === 'compose-subject') return 'subject'
    if (el.classList.contains('rte-body')) return 'body-editor'
    if (el.closest('.rte-toolbar')) return 'toolbar'
    if (el.closest('.compose')) return 'composer'
    if (el.closest('ul.rows')) return 'list'
    if (el.closest('.reader-toolbar')) return 'reader-toolbar'
    if (el.id === 'search') return 'search'
    return el.tagName.toLowerCase() + '.' + el.className
  })
}

/** Opens the message `subject`, and with r from its row the reply, whose body takes the focus. */
async function reply_by_keyboard(page, subject) {
  await page.locator('.row').filter({ hasText: subject }).click()
  await page.locator('.reader-subject').waitFor()
  await page.locator('.row.active').focus()
  await page.keyboard.press('r')
  const reply = page.getByRole('dialog', { name: 'Odpoveď' })
  await reply.waitFor()
  await page.waitForFunction(() => document.activeElement?.classList.contains('rte-body'))
  return reply
}

// The stand-in keeps a star or a read mark as the program's cache does, so a list answered
// after the action (a sync, the background inbox check) shows it too, as it would for a user.
function flags_kept({ refs, action }) {
  const field = { flag: ['flagged', true], unflag: ['flagged', false], seen: ['seen', true], unseen: ['seen', false] }[action]
  for (const r of field ? refs : []) {
    const row = ROWS.find((m) => m.uid === r.uid && m.folder === r.folder)
    if (row) row[field[0]] = field[1]
  }
  return refs.length
}

describe('keyboard focus', () => {
  let s, page
  before(async () => {
    s = await open_session(inbox_options(ROWS, '<p>Ahoj, posielam.</p>', { search_contacts: () => [], bulk: flags_kept }))
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  const dialog = () => page.getByRole('dialog', { name: 'Nová správa' })

  it('c opens the composer with the focus in To, Tab goes To → Subject → body → toolbar', async () => {
    await page.keyboard.press('c')
    await dialog().waitFor()
    assert.equal(await focused(page), 'to')
    await page.keyboard.type('eva@example.org')
    assert.equal(await dialog().locator('.address-input input').first().inputValue(), 'eva@example.org')
    const order = []
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab')
      order.push(await focused(page))
    }
    assert.deepEqual(order, ['subject', 'body-editor', 'toolbar'])
  })

  it('Tab and Shift+Tab stay inside the composer', async () => {
    const outside = []
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press(key)
        const inside = await page.evaluate(() => !!document.activeElement?.closest('.compose'))
        if (!inside) outside.push(`${key} ${i}: ${await focused(page)}`)
      }
    }
    assert.deepEqual(outside, [])
  })

  it('Esc asks first when text would be lost, and the focus returns where it was', async () => {
    await page.keyboard.press('Escape')
    assert.equal(await dialog().getByRole('button', { name: 'Naozaj zahodiť?' }).count(), 1, 'the first Esc only arms')
    await page.keyboard.press('Escape')
    await dialog().waitFor({ state: 'detached' })
    const opener = page.locator('.sidebar .compose-btn')
    await opener.focus()
    await page.keyboard.press('Enter')
    await dialog().waitFor()
    assert.equal(await focused(page), 'to')
    await page.keyboard.press('Escape')
    await dialog().waitFor({ state: 'detached' })
    await page.waitForFunction(() => document.activeElement?.classList.contains('compose-btn'))
  })

  it('a reply starts in the body, its To and Subject being filled', async () => {
    const reply = await reply_by_keyboard(page, 'Faktúra')
    // Its subject is filled, so the first Esc only asks.
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    await reply.waitFor({ state: 'detached' })
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row.active'))
  })

  it('Esc in the search box gives the keys back to the list', async () => {
    await page.keyboard.press('/')
    assert.equal(await focused(page), 'search')
    assert.notEqual(await page.locator('.search-box').evaluate((el) => getComputedStyle(el).outlineStyle), 'none', 'the box shows its focus')
    await page.keyboard.type('fak')
    await page.keyboard.press('Escape')
    assert.equal(await page.locator('#search').inputValue(), '')
    assert.equal(await focused(page), 'list')
    await page.keyboard.press('j')
    assert.equal(await page.locator('#search').inputValue(), '', 'j is a key of the list again')
  })

  it('the list is one tab stop and the reader toolbar comes right after it', async () => {
    const stops = await page.locator('ul.rows').evaluate((ul) =>
      [...ul.querySelectorAll('button, [tabindex], a[href], input')].filter((el) => el.tabIndex >= 0).length,
    )
    assert.equal(stops, 1)
    await page.locator('.row.active').focus()
    await page.keyboard.press('ArrowDown')
    assert.equal(await focused(page), 'list')
    assert.equal(await page.evaluate(() => document.activeElement?.closest('li.row')?.classList.contains('active')), true, 'the focus follows the open row')
    await page.keyboard.press('Tab')
    assert.equal(await focused(page), 'reader-toolbar')
  })
  it('a copy row opened by its button takes the focus', async () => {
    await page.locator('.sidebar .compose-btn').click()
    await dialog().waitFor()
    for (const name of ['Kópia', 'Skrytá kópia']) {
      await dialog().getByRole('button', { name, exact: true }).click()
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), name)
      await page.keyboard.type('jan@example.org')
      assert.equal(await dialog().getByRole('textbox', { name, exact: true }).inputValue(), 'jan@example.org')
    }
    // Text would be lost: the first Esc asks, the second closes.
    await page.keyboard.press('Escape')
    await page.keyboard.press('Escape')
    await dialog().waitFor({ state: 'detached' })
  })

  it('the list is named by its folder and each row is one sentence with its states first', async () => {
    const [list] = await ax_nodes(page, 'ul.rows')
    assert.equal(list.name, 'Všetky doručené')
    const rows = (await ax_nodes(page, 'ul.rows > li.row')).map((r) => r.name)
    assert.match(rows[0], /^Neprečítaná, od Eva Nováková, Porada v piatok, 10\. 12\./)
    assert.match(rows[1], /^S hviezdičkou, s prílohou, od Eva Nováková, Faktúra, 9\. 12\./)
    const [folder] = await ax_nodes(page, '.sidebar .side-item[aria-current]')
    assert.match(folder.name, /Všetky doručené/, 'the open view is the current one')
    const [compose] = await ax_nodes(page, '.sidebar .compose-btn')
    assert.deepEqual([compose.name, compose.keyshortcuts], ['Nová správa', 'c'])
  })

  it('the star says it is pressed after s; the composer names its buttons in words', async () => {
    await page.locator('.row').filter({ hasText: 'Výlet' }).click()
    await page.locator('.reader-subject').waitFor()
    const star = () => ax_nodes(page, '.reader-toolbar button[title="Hviezdička (s)"]').then((n) => n[0])
    assert.equal((await star()).pressed, 'false')
    await page.keyboard.press('s')
    await page.waitForFunction(() => document.querySelector('.reader-toolbar button.on[title="Hviezdička (s)"]'))
    // The engine brings its accessibility tree up to date after the document, on a busy machine
    // a moment later: the state a screen reader is told is waited for itself.
    await until(async () => (await star()).pressed === 'true', 5000)
    assert.equal((await star()).pressed, 'true')
    await page.keyboard.press('c')
    await dialog().waitFor()
    const names = (await ax_nodes(page, '.rte-toolbar button')).map((b) => b.name)
    assert.deepEqual(names, [
      'Tučné', 'Kurzíva', 'Podčiarknuté', 'Nadpis', 'Odsek', 'Odrážky', 'Číslovaný zoznam', 'Citácia', 'Odkaz', 'Vložiť obrázok', 'Zrušiť formátovanie',
    ])
    await page.keyboard.press('Escape')
    await dialog().waitFor({ state: 'detached' })
  })

  it('the live regions are there from the start; an archive is announced and Ctrl+Z takes it back', async () => {
    const regions = await ax_nodes(page, '[role="status"], [role="alert"]')
    assert.ok(regions.some((r) => r.role === 'status' && r.live === 'polite'), 'a status region waits on the page')
    assert.ok(regions.some((r) => r.role === 'alert' && r.live === 'assertive'), 'an alert region waits on the page')
    await page.locator('.row').filter({ hasText: 'Výlet' }).click()
    await page.locator('.row.active').focus()
    await page.keyboard.press('e')
    await page.waitForFunction(() => [...document.querySelectorAll('[role="status"]')].some((el) => el.textContent.includes('Archivované')))
    assert.equal(await page.evaluate(() => document.activeElement?.closest('li.row') ? 'row' : document.activeElement?.tagName), 'row', 'the focus is on the next row')
    await page.keyboard.press('Control+z')
    await page.locator('.row').filter({ hasText: 'Výlet' }).waitFor()
    assert.equal(await page.locator('.undo-toast').count(), 0)
  })

  it('? lists every key in a dialog; closing it, and j from nothing, leave the focus on a row', async () => {
    await page.locator('.row').first().focus()
    await page.keyboard.press('?')
    const keys = page.getByRole('dialog', { name: 'Klávesy' })
    await keys.waitFor()
    const text = await keys.textContent()
    for (const want of ['Ďalšia správa', 'Ctrl+Z', 'Späť', 'Nová správa', 'Zoznam klávesov']) assert.ok(text.includes(want), want)
    await page.keyboard.press('Escape')
    await keys.waitFor({ state: 'detached' })
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row'))
    await page.evaluate(() => document.activeElement?.blur())
    await page.keyboard.press('j')
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row.active'))
  })

  it('skip links lead to the list and the reader', async () => {
    const links = (await ax_nodes(page, '.skip-links a')).map((n) => `${n.role} ${n.name}`)
    assert.deepEqual(links, ['link Preskočiť na zoznam', 'link Preskočiť na čítanie'])
    await page.locator('.skip-links a').first().focus()
    await page.keyboard.press('Enter')
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('ul.rows > li.row')), true)
    await page.locator('.skip-links a').nth(1).focus()
    await page.keyboard.press('Enter')
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'citanie')
  })
})

// The road by keyboard alone: every stop says what it is, and an action that takes the open
// message away leaves the focus on the next row, never on the page.
describe('keyboard walk', () => {
  let s, page
  let snoozeFails = false
  before(async () => {
    const snooze = () => {
      if (snoozeFails) throw 'Server neodpovedá'
      return default_profile()
    }
    s = await open_session(inbox_options(ROWS, '<p>Ahoj, posielam.</p>', { search_contacts: () => [], snooze }))
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  it('every Tab stop of the window with an open message has a name, the mail frame too', async () => {
    await page.locator('.row').filter({ hasText: 'Faktúra' }).click()
    await page.locator('.reader-subject').waitFor()
    await page.locator('.skip-links a').first().focus()
    const stops = []
    // Up to the end of the page, where the focus leaves for the browser's own controls.
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab')
      if (await page.evaluate(() => document.activeElement === document.body)) break
      const [n] = await ax_nodes(page)
      stops.push(`${n.role} ${n.name.trim()}`)
    }
    assert.deepEqual(stops.filter((t) => t.endsWith(' ') || !t.includes(' ')), [], 'a stop without a name')
    for (const want of ['button Nová správa', 'button Nastavenia', 'searchbox Hľadať v zozname', 'button Hviezdička (s)', 'Iframe Obsah správy']) {
      assert.ok(stops.includes(want), want)
    }
  })

  it('a snooze picked by keyboard leaves the focus on the next row', async () => {
    await page.locator('.row').filter({ hasText: 'Porada' }).click()
    await page.locator('.row.active').focus()
    await page.keyboard.press('h')
    const preset = page.locator('.reader-toolbar .menu button').first()
    await preset.focus()
    await page.keyboard.press('Enter')
    await page.getByRole('status').getByText('Odložené na', { exact: false }).waitFor()
    // The row leaves by its list transition, which a busy machine may still be drawing when the
    // status is said; the focus must be on another row once it has gone.
    await page.locator('.row').filter({ hasText: 'Porada' }).waitFor({ state: 'detached' })
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row'))
    assert.ok(!(await page.evaluate(() => document.activeElement.closest('li.row').textContent.includes('Porada'))))
  })

  it('a snooze that fails is said as an alert, and the message stays', async () => {
    snoozeFails = true
    await page.locator('.row').filter({ hasText: 'Výlet' }).click()
    await page.locator('.row.active').focus()
    await page.keyboard.press('h')
    await page.locator('.reader-toolbar .menu button').first().focus()
    await page.keyboard.press('Enter')
    await page.getByRole('alert').getByText('Server neodpovedá').waitFor()
    assert.equal(await page.locator('.row').filter({ hasText: 'Výlet' }).count(), 1)
  })
})

// The seal skin shows a sent message as a flight across the window, a picture a screen reader
// cannot see: it is told in words all the same.
describe('a reply sent by keyboard in the seal skin', () => {
  let s, page
  before(async () => {
    const profile = default_profile()
    profile.appearance = { ...profile.appearance, skin: 'tarvion' }
    const file = { name: 'faktura.pdf', mime: 'application/pdf' }
    const options = inbox_options(ROWS, '<p>Ahoj, posielam.</p>', {
      search_contacts: () => [],
      send_message: () => null,
      send_later: () => null,
      get_profile: () => profile,
      forward_attachments: () => [{ ...file, data: 'JVBERi0xLjQK' }],
    })
    options.messages['a1|INBOX|2'].attachments = [{ ...file, size: 9 }]
    s = await open_session({
      ...options,
      onPage: (p) => p.emulateMedia({ reducedMotion: 'reduce' }),
    })
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  it('is announced as sent, and the focus is back on its row', async () => {
    const reply = await reply_by_keyboard(page, 'Faktúra')
    await page.keyboard.type('Ďakujem.')
    await reply.getByRole('button', { name: 'Odoslať', exact: true }).focus()
    await page.keyboard.press('Enter')
    await reply.waitFor({ state: 'detached' })
    await page.getByRole('status').getByText('Odoslané', { exact: true }).waitFor({ state: 'attached' })
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row'))
  })

  it('a reply sent later by keyboard says when, and the focus is back on its row', async () => {
    const reply = await reply_by_keyboard(page, 'Výlet')
    await page.keyboard.type('Neskôr.')
    await reply.getByRole('button', { name: 'Odoslať neskôr' }).focus()
    await page.keyboard.press('Enter')
    await reply.locator('.later-menu button').first().focus()
    await page.keyboard.press('Enter')
    await reply.waitFor({ state: 'detached' })
    await page.getByRole('status').getByText('Odošle sa ', { exact: false }).waitFor()
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row'))
  })

  it('a forward with its attachment goes by keyboard, and the focus is back on its row', async () => {
    await page.locator('.row').filter({ hasText: 'Faktúra' }).click()
    await page.locator('.reader-subject').waitFor()
    await page.locator('.row.active').focus()
    await page.keyboard.press('f')
    const forward = page.getByRole('dialog', { name: 'Preposlanie' })
    await forward.waitFor()
    await forward.getByText('faktura.pdf').waitFor()
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('.address-input')), true, 'the focus starts in To')
    await page.keyboard.type('jan@example.org')
    await forward.getByRole('button', { name: 'Odoslať', exact: true }).focus()
    await page.keyboard.press('Enter')
    await forward.waitFor({ state: 'detached' })
    await page.waitForFunction(() => !!document.activeElement?.closest('li.row'))
  })
})
