// A search of the downloaded mail while the program still builds its search index (the
// first start after an upgrade): the bar over the list says that older mail may not be found
// yet, beside what was searched, as the local search answers it.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { open_session } from './harness.mjs'
import { ACCOUNT } from './fixtures.mjs'

const BUILDING = 'vyhľadávanie sa ešte pripravuje, staršie správy sa zatiaľ nemusia nájsť'
const ROW = {
  account_id: 'a1', folder: 'INBOX', uid: 7, subject: 'Faktúra za november', from_name: 'Eva Nová', from_email: 'eva@firma.example',
  date: '2026-12-14T09:00:00Z', seen: true, flagged: false, snippet: '', size: 900, has_attachments: false,
  message_id: '<f7@firma.example>', thread_id: '',
}

describe('searching while the search index is built', () => {
  let s, page
  before(async () => {
    s = await open_session({
      stubOnly: true,
      accounts: [ACCOUNT],
      rows: [ROW],
      commands: {
        get_profile: () => ({ version: 1, appearance: { theme: 'light', threads: false }, groups: [], account_groups: {}, snoozes: [], ai: { enabled: true } }),
        ai_hladanie: () => ({ od: null, slova: ['faktúra'], od_datumu: null, do_datumu: null, neprecitane: false, s_prilohou: false, vysvetlenie: 'faktúry' }),
        hladaj_filtrom: () => [[ROW], BUILDING],
      },
    })
    page = s.page
    await page.locator('.row').first().waitFor()
  })
  after(async () => s?.stop())

  it('the bar over the list says the index is still being built', async () => {
    await page.locator('#search').fill('faktúry')
    await page.locator('.ai-btn').click()
    const title = page.locator('.ai-bar .ai-title')
    await title.filter({ hasText: BUILDING }).waitFor()
    assert.equal((await title.textContent()).trim(), `faktúry · ${BUILDING}`)
    // Shown whole, not cut off by the bar.
    const box = await title.boundingBox()
    const bar = await page.locator('.ai-bar').boundingBox()
    assert.ok(box && bar && box.x + box.width <= bar.x + bar.width + 1, JSON.stringify({ box, bar }))
    assert.equal(await page.locator('.row').count(), 1)
  })
})
