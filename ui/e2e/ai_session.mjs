// What the browser tests of the AI assistant share: the stub runtime's control API, and a
// session of the real program with the AI switched on against that runtime and the
// Dovecot account added.
import assert from 'node:assert/strict'
import { add_dovecot_account, ipc, open_session, start_peer } from './harness.mjs'

/** One call of a stub's /_stub/ control API (POST when there is a body); its JSON answer. */
export async function control(stub, name, body) {
  const r = await fetch(stub.env.CONTROL + name, body ? { method: 'POST', body: JSON.stringify(body) } : {})
  return r.json()
}

/** The program in browser mode with `env` added, AI on at the runtime's address, the account in. */
export async function open_ai_session({ dovecot, keyring, runtime, env = {} }) {
  const s = await open_session({ env: { SSL_CERT_FILE: dovecot.env.CA_FILE, ...keyring.env, ...env } })
  const profile = (await ipc(s.page, 'get_profile')).ok
  profile.ai = { ...profile.ai, enabled: true, ollama_url: runtime.env.URL, ollama_autostart: false }
  const saved = await ipc(s.page, 'set_profile', { profile })
  assert.ok('ok' in saved, JSON.stringify(saved))
  await add_dovecot_account(s.page, dovecot)
  return s
}

/** Dovecot (seeded from `seeds`), the keyring and the stub runtime, and the program against
 * them as open_ai_session opens it; stop() ends all four. */
export async function start_ai_session(seeds = []) {
  const peers = {}
  peers.dovecot = await start_peer('dovecot', seeds)
  peers.keyring = await start_peer('gnome-keyring')
  peers.ollama = await start_peer('ollama-stub', ['--models', 'gemma3:4b'])
  const s = await open_ai_session({ dovecot: peers.dovecot, keyring: peers.keyring, runtime: peers.ollama })
  return {
    ...peers,
    page: s.page,
    async stop() {
      await s.stop()
      for (const p of [peers.dovecot, peers.keyring, peers.ollama]) p.stop()
    },
  }
}
