// The composer's AI menu through the real program: "Opraviť gramatiku" sends the back end a
// task it knows and the stub runtime's corrected text replaces the draft. Needs the program
// in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS } from './harness.mjs'
import { control, start_ai_session } from './ai_session.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

describe('composer AI grammar', { skip }, () => {
  let s, page, ollama
  before(async () => {
    s = await start_ai_session()
    ;({ page, ollama } = s)
  })
  after(async () => s?.stop())

  it('corrects the written text', async () => {
    await control(ollama, 'answer', { content: 'Ahoj Eva, posielam ti faktúru.', delay: 0 })
    await page.locator('.sidebar .compose-btn').click()
    const dialog = page.getByRole('dialog', { name: 'Nová správa' })
    await dialog.waitFor()
    const body = dialog.locator('.rte-body')
    await body.click()
    await page.keyboard.type('ahoj eva posielam ti fakturu')
    await dialog.getByRole('button', { name: 'AI', exact: true }).click()
    await dialog.getByRole('button', { name: 'Opraviť gramatiku' }).click()
    await body.filter({ hasText: 'Ahoj Eva, posielam ti faktúru.' }).waitFor()
    assert.equal(await dialog.getByText('neznáma úloha AI').count(), 0)
    await page.screenshot({ path: join(ARTIFACTS, 'compose-ai-grammar.png') })
    const chats = (await control(ollama, 'requests')).filter((r) => r.path === '/api/chat')
    assert.equal(chats.length, 1)
    assert.ok(chats[0].body.includes('Oprav v nasledujúcom texte gramatiku'), chats[0].body)
    assert.ok(chats[0].body.includes('ahoj eva posielam ti fakturu'))
  })
})
