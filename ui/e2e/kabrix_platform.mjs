// The stub companion platform (tests/stubs/kabrix_stub.py) for browser tests against the real
// program, and pairing the program with it through Settings → Kabrix.
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { UI_ROOT, open_session, start_peer } from './harness.mjs'

export const PAIRING_CODE = 'ABCD1234'

/** Starts the stub on a free port; requests() answers what it recorded, reply() queues an answer. */
export async function start_platform() {
  const dir = mkdtempSync(join(tmpdir(), 'tarvion-e2e-kabrix-'))
  const child = spawn('python3', [join(UI_ROOT, '..', 'tests', 'stubs', 'kabrix_stub.py'), dir, 'stub-token', PAIRING_CODE], { stdio: 'ignore' })
  const port = await new Promise((resolve, reject) => {
    const started = Date.now()
    const poll = setInterval(() => {
      if (existsSync(join(dir, 'port'))) {
        clearInterval(poll)
        resolve(Number(readFileSync(join(dir, 'port'), 'utf8')))
      } else if (Date.now() - started > 60000 || child.exitCode !== null) {
        // A stub left running would keep this test's process alive until CTest's time-out.
        clearInterval(poll)
        child.kill('SIGKILL')
        rmSync(dir, { recursive: true, force: true })
        reject(new Error('the stub platform did not start'))
      }
    }, 50)
  })
  const url = `http://127.0.0.1:${port}`
  return {
    url,
    requests: async () => (await fetch(`${url}/_stub/requests`)).json(),
    reply: async (spec) => {
      const r = await fetch(`${url}/_stub/reply`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(spec) })
      if (!r.ok) throw new Error(`the stub refused the reply: ${r.status}`)
    },
    stop: () => {
      child.kill('SIGTERM')
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

/**
 * The stub platform and the real program with a private Secret Service for the pairing token;
 * `prepare(page)` runs once the page is open. stop() ends everything.
 */
export async function open_platform_session(prepare = async () => {}) {
  const started = []
  const stop = async () => {
    for (const end of started.reverse()) await end()
  }
  try {
    const platform = await start_platform()
    started.push(() => platform.stop())
    const keyring = await start_peer('gnome-keyring')
    started.push(() => keyring.stop())
    const s = await open_session({ env: keyring.env })
    started.push(() => s.stop())
    await prepare(s.page)
    return { platform, page: s.page, stop }
  } catch (e) {
    await stop()
    throw e
  }
}

/** Opens Settings → Kabrix and pairs with the platform; answers the open settings dialog. */
export async function pair(page, platform, device = 'Notebook') {
  await page.getByRole('button', { name: 'Nastavenia' }).click()
  const d = page.getByRole('dialog', { name: 'Nastavenia' })
  await d.locator('[data-section="kabrix"]').click()
  await d.locator('.settings-head h2', { hasText: 'Kabrix' }).waitFor()
  await d.locator('.kabrix-url').fill(platform.url)
  await d.locator('.kabrix-code').pressSequentially(PAIRING_CODE)
  await d.locator('.kabrix-device').fill(device)
  await d.locator('.kabrix-code').press('Enter')
  await d.locator('.kabrix-ok', { hasText: 'Spárované. Token je v Kľúčenke tohto zariadenia.' }).waitFor()
  return d
}
