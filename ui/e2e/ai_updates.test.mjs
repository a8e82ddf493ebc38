// The AI settings' update report through the real program: the stub runtime as the
// installed one, a second stub as its release feed and model registry (pointed at by the
// program's environment), and what the section shows of versions, builds and sizes.
// Needs the program in browser mode (TARVION_BIN).
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { ARTIFACTS, start_peer } from './harness.mjs'
import { control, open_ai_session } from './ai_session.mjs'

const skip = !process.env.TARVION_BIN ? 'needs TARVION_BIN (the program in browser mode)' : false

const manifest = (bytes) => JSON.stringify({ config: { size: 1000000 }, layers: [{ size: bytes - 1000000 }] })

describe('AI update report', { skip }, () => {
  let dovecot, keyring, runtime, web, s, page
  before(async () => {
    dovecot = await start_peer('dovecot')
    keyring = await start_peer('gnome-keyring')
    runtime = await start_peer('ollama-stub', ['--models', 'gemma3:4b'])
    web = await start_peer('ollama-stub')
    await control(runtime, 'models', { models: [{ name: 'gemma3:4b', digest: 'stary', size: 3338000000 }] })
    await control(web, 'registry', {
      release: 'v99.0.0',
      manifests: {
        'library/gemma3:4b': manifest(3400000000),
        'library/gemma3:12b': manifest(8100000000),
        'library/gemma3:27b': manifest(17000000000),
        'library/qwen3:8b': manifest(5200000000),
      },
    })
    s = await open_ai_session({
      dovecot, keyring, runtime,
      env: { TARVION_OLLAMA_RELEASE_FEED: web.env.URL, TARVION_OLLAMA_REGISTRY: web.env.URL },
    })
    page = s.page
  })
  after(async () => {
    await s?.stop()
    dovecot?.stop()
    keyring?.stop()
    runtime?.stop()
    web?.stop()
  })

  it('shows the newer runtime, the newer model build and the preset sizes', async () => {
    await page.getByRole('button', { name: 'Nastavenia' }).click()
    const d = page.getByRole('dialog', { name: 'Nastavenia' })
    await d.locator('[data-section="ai"]').click()
    await d.getByRole('button', { name: 'Skontrolovať aktualizácie' }).click()
    const model = d.locator('.update-model', { hasText: 'gemma3:4b' })
    await model.waitFor()
    assert.match(await model.textContent(), /novšia verzia v registri \(3,4\s?GB\)/)
    assert.match(await d.locator('.ai-runtime').textContent(), /0\.0\.0-stub\s+dostupná 99\.0\.0/)
    // Which presets are offered depends on this machine's memory; each shows the registry's size.
    const sizes = { 'gemma3:4b': '3,4', 'gemma3:12b': '8,1', 'gemma3:27b': '17', 'qwen3:8b': '5,2' }
    for (const row of await d.locator('.offered').all()) {
      const text = await row.textContent()
      const name = Object.keys(sizes).find((n) => text.includes(n))
      assert.ok(name, text)
      assert.ok(text.includes(`${sizes[name]}\u00a0GB`) || text.includes(`${sizes[name]} GB`), text)
    }
    await page.screenshot({ path: join(ARTIFACTS, 'ai-update-report.png') })
    const paths = (await control(web, 'requests')).map((r) => r.path)
    assert.ok(paths.includes('/repos/ollama/ollama/releases/latest'), paths.join(' '))
    assert.ok(paths.includes('/v2/library/gemma3/manifests/4b'), paths.join(' '))
  })
})
