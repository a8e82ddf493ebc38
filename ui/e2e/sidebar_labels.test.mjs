// The sidebar at the largest text size and its narrowest width: every label is read whole.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { default_profile } from './stub_server.mjs'
import { inbox_options, inbox_row } from './fixtures.mjs'

const BIG = { ...default_profile(), appearance: { ...default_profile().appearance, font_size: 20 } }
const FOLDERS = [
  { name: 'INBOX', display: 'INBOX', delimiter: '/', role: 'INBOX', unread: 1234, total: 20000 },
  { name: 'Drafts', display: 'Drafts', delimiter: '/', role: 'Drafts', unread: 0, total: 3 },
  { name: 'Zmluvy a objednávky', display: 'Zmluvy a objednávky', delimiter: '/', role: '', unread: 12, total: 40 },
]

describe('sidebar labels at 20 px', () => {
  let s, page
  before(async () => {
    s = await open_session({
      ...inbox_options([inbox_row(1, 'Ahoj', '2026-12-10T10:00:00Z', { seen: false })], '<p>Ahoj</p>', {
        get_profile: () => BIG,
        list_folders: () => ({ folders: FOLDERS, offline: null }),
      }),
      onPage: (p) => p.addInitScript(() => localStorage.setItem('colW', JSON.stringify({ side: 180, list: 400 }))),
    })
    page = s.page
    await page.locator('.sidebar .side-item.folder').first().waitFor()
  })
  after(async () => s?.stop())

  it('no label is cut', async () => {
    const cut = await page.locator('.sidebar .side-label').evaluateAll((els) =>
      els.filter((el) => el.scrollWidth > el.clientWidth + 1).map((el) => el.textContent),
    )
    assert.deepEqual(cut, [])
  })
})
