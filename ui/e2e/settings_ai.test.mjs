// The AI section through the real program and the stub runtime: the sample summary, and a
// model download that keeps running while the settings window is closed, shows its progress
// when the section opens again, and selects the model without undoing a later save.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { ipc, open_session, start_peer } from './harness.mjs'
import { openSettings } from './settings_support.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

async function control(stub, name, body) {
  const r = await fetch(stub.env.CONTROL + name, body ? { method: 'POST', body: JSON.stringify(body) } : {})
  return r.json()
}

const recommendedFor = (gb) => (gb >= 32 ? 'gemma3:12b' : gb >= 12 ? 'gemma3:4b' : 'gemma3:1b')

describe('settings: AI section', { skip }, () => {
  let ollama, s, page, model
  before(async () => {
    ollama = await start_peer('ollama-stub', ['--models', 'qwen3:4b'])
    s = await open_session()
    page = s.page
    const profile = (await ipc(page, 'get_profile')).ok
    profile.ai = { ...profile.ai, enabled: true, ollama_url: ollama.env.URL, ollama_autostart: false }
    assert.ok('ok' in (await ipc(page, 'set_profile', { profile })))
    model = recommendedFor((await ipc(page, 'ai_ram_gb')).ok)
    await page.reload()
  })
  after(async () => {
    await s?.stop()
    ollama?.stop()
  })

  async function openAi() {
    const d = await openSettings(page)
    await d.locator('[data-section="ai"]').click()
    await d.locator('.ollama-state', { hasText: 'beží' }).waitFor()
    return d
  }

  it('summarises the sample mail', async () => {
    await control(ollama, 'answer', { content: 'Faktúra na 1 250 € je splatná do 30 dní.', delay: 0 })
    const d = await openAi()
    await d.getByRole('button', { name: 'Vyskúšať na ukážke' }).click()
    await d.getByText('Zhrnutie ukážkového e-mailu').waitFor()
    await d.locator('.sample', { hasText: 'Faktúra na 1 250 € je splatná do 30 dní.' }).waitFor()
    const chat = (await control(ollama, 'requests')).filter((r) => r.path === '/api/chat').at(-1)
    assert.ok(chat.body.includes('faktúru'))
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).click()
    await d.waitFor({ state: 'detached' })
  })

  it('a download outlives the closed window and its choice keeps a later save', async () => {
    await control(ollama, 'pull', {
      model,
      chunks: [
        { text: '{"status":"pulling manifest"}\n', delay: 0 },
        { text: '{"status":"pulling ab12","total":2000000000,"completed":500000000}\n', delay: 0.3 },
        { text: '{"status":"success"}\n', delay: 5 },
      ],
    })
    let d = await openAi()
    await d.getByRole('button', { name: `Stiahnuť ${model}` }).click()
    await d.locator('.pull-text', { hasText: 'Sťahujem 477 / 1907 MB' }).waitFor()
    await d.getByRole('button', { name: 'Zavrieť', exact: true }).click()
    await d.waitFor({ state: 'detached' })

    d = await openAi()
    await d.locator('.pull-text', { hasText: 'Sťahujem' }).waitFor()
    // A save made meanwhile by the second opening of the window.
    await d.locator('[data-section="signatures"]').click()
    await d.getByRole('button', { name: '＋ Nový podpis' }).click()
    await d.locator('.sig-name').fill('Počas sťahovania')
    await d.getByRole('button', { name: 'Uložiť', exact: true }).click()
    await d.waitFor({ state: 'detached' })

    d = await openAi()
    await d.locator('.pull-finished', { hasText: `Model ${model} je stiahnutý.` }).waitFor()
    await page.waitForFunction(
      async (m) => {
        const token = /token=([0-9a-fA-F]+)/.exec(location.hash)?.[1] ?? sessionStorage.getItem('tarvion.token')
        const r = await fetch('/ipc', { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': token }, body: '{"cmd":"get_profile","args":{}}' })
        return (await r.json()).ok?.ai?.ollama_model === m
      },
      model,
      { polling: 200 },
    )
    const saved = (await ipc(page, 'get_profile')).ok
    assert.deepEqual(saved.signatures.map((x) => x.name), ['Počas sťahovania'])
  })
})
