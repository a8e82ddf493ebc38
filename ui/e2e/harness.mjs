// What every browser test needs: the program under test (the real one in browser mode when
// TARVION_BIN or TARVION_URL is given, else the stand-in server over ui/dist) and Debian's headless
// Chromium driven by playwright-core, a fresh context (storage and cache) for each session.
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { chromium } from 'playwright-core'
import { start_stub } from './stub_server.mjs'

export const UI_ROOT = new URL('..', import.meta.url).pathname
export const DIST = join(UI_ROOT, 'dist')
export const ARTIFACTS = process.env.TARVION_ARTIFACTS || join(UI_ROOT, 'e2e-artifacts')
mkdirSync(ARTIFACTS, { recursive: true })

// Debian's headless shell where it is installed: the same engine, network stack and page
// policies as the browser, without the browser's own windowing and UI layers, so a test file
// costs about half the CPU of the same file in the full browser's headless mode.
let full_browser = false
function chromium_path() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM
  const names = full_browser ? 'command -v chromium' : 'command -v chromium-headless-shell || command -v chromium'
  return execFileSync('sh', ['-c', names], { encoding: 'utf8' }).trim()
}

/**
 * For a file whose pages need what only the full browser has: the headless shell has no
 * notification permission (it answers "denied" to every page, where a desktop browser would
 * still ask). Called before the file's first session.
 */
export function use_full_browser() {
  full_browser = true
}

/** How long any one wait of a browser test may last before the test gives up on it. */
export const GUARD_MS = 90000

/**
 * Starts `tarvion --serve --port 0` with a fresh data directory (given first to `prepare`, when
 * there is one) and reads its URL line.
 */
async function start_program(bin, env, prepare) {
  const data = mkdtempSync(join(tmpdir(), 'tarvion-e2e-data-'))
  if (prepare) prepare(data)
  const child = spawn(bin, ['--serve', '--port', '0'], {
    env: { ...process.env, XDG_DATA_HOME: data, ...env },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`tarvion --serve printed no URL within ${GUARD_MS / 1000} s`)), GUARD_MS)
    const lines = createInterface({ input: child.stdout })
    lines.on('line', (l) => {
      if (/^http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+$/.test(l.trim())) {
        clearTimeout(timer)
        resolve(l.trim())
      }
    })
    child.on('exit', (code) => reject(new Error(`tarvion --serve ended with ${code}`)))
  })
  return {
    url,
    real: true,
    stop: async () => {
      child.kill('SIGTERM')
      await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)))
      rmSync(data, { recursive: true, force: true })
    },
  }
}

/**
 * The program under test. options.ukazka / options.scena set the demonstration variables;
 * options.stubOnly forces the stand-in (for data the real program cannot be given here);
 * options.env adds variables for the real program; options.bin runs another copy of it;
 * options.prepareData(folder) fills the real program's data folder before it starts.
 */
export async function start_target(options = {}) {
  const env = { ...(options.env ?? {}) }
  if (options.ukazka) env.TARVION_UKAZKA = '1'
  if (options.scena) env.TARVION_SCENA = options.scena
  if (!options.stubOnly && process.env.TARVION_BIN) return start_program(options.bin ?? process.env.TARVION_BIN, env, options.prepareData)
  if (!options.stubOnly && process.env.TARVION_URL && !options.ukazka && !options.scena)
    return { url: process.env.TARVION_URL, real: true, stop: async () => {} }
  const stub = await start_stub({ root: DIST, ...options })
  return { ...stub, real: false }
}

// One Chromium per test file, a fresh context (its own storage, cookies and cache, like a
// fresh profile) per caller: starting Chromium costs several CPU-seconds, a context a few
// milliseconds, and a file opens up to eight sessions one after another. The browser ends a
// moment after its last context closes, so that the file's process can exit; a file that
// opens its next session within that moment keeps it.
const IDLE_CLOSE_MS = 1000
let shared = null // { browser: Promise<Browser>, open: number, timer }

function shared_browser() {
  if (!shared) {
    // Playwright gives the browser a fresh profile folder of its own and removes it on close.
    const browser = chromium.launch({
      executablePath: chromium_path(),
      headless: true,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    })
    shared = { browser, open: 0, timer: null }
  }
  clearTimeout(shared.timer)
  return shared
}

function release_browser(entry) {
  entry.open -= 1
  if (entry.open > 0 || shared !== entry) return
  entry.timer = setTimeout(() => {
    if (shared === entry) shared = null
    // A browser that failed to start has nothing to close, and its failure was the caller's.
    entry.browser.then((b) => b.close()).catch(() => {})
  }, IDLE_CLOSE_MS)
}

export async function launch_browser(viewport = { width: 1400, height: 860 }) {
  const entry = shared_browser()
  entry.open += 1
  let context
  try {
    context = await (await entry.browser).newContext({ viewport })
  } catch (e) {
    release_browser(entry)
    throw e
  }
  // Waits of the page (a locator, a waitFor) are guards against a page that is stuck, not
  // measurements: on a machine busy with other work a step can take many seconds.
  context.setDefaultTimeout(GUARD_MS)
  let closed = false
  return {
    context,
    close: async () => {
      if (closed) return
      closed = true
      await context.close()
      release_browser(entry)
    },
  }
}

/**
 * What the point at the centre of each element shown shows instead of it (nothing when the
 * element itself, or a part of it, is there): the elements something is laid over.
 */
export function covered(page, selector) {
  return page.locator(selector).evaluateAll((els) =>
    els
      .filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden')
      .map((el) => {
        const r = el.getBoundingClientRect()
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)
        const name = el.getAttribute('aria-label') || el.textContent.trim() || el.className
        return top && (top === el || el.contains(top)) ? null : `${name} (under ${top?.className || top?.tagName})`
      })
      .filter(Boolean),
  )
}

/** Runs scripts/peers/NAME start in a fresh folder and reads its env file; stop() ends it. */
export async function start_peer(name, args = []) {
  const dir = mkdtempSync(join(tmpdir(), `tarvion-e2e-${name}-`))
  const script = join(UI_ROOT, '..', 'scripts', 'peers', name)
  execFileSync(script, ['start', dir, ...args], { stdio: ['ignore', 'ignore', 'inherit'] })
  const env = Object.fromEntries(
    readFileSync(join(dir, 'env'), 'utf8')
      .split('\n')
      .filter((l) => l.includes('='))
      .map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]),
  )
  return {
    env,
    dir,
    stop: () => {
      execFileSync(script, ['stop', dir], { stdio: 'ignore' })
      rmSync(dir, { recursive: true, force: true })
    },
  }
}

/** One front-end module bundled as a script that defines window.N (for tests in a blank page). */
export async function bundle_module(entry) {
  const { build } = await import('vite')
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    build: { write: false, minify: false, lib: { entry: join(UI_ROOT, entry), name: 'N', formats: ['iife'], fileName: 'n' } },
  })
  return (Array.isArray(out) ? out[0] : out).output[0].code
}

/** The program under test, a browser and one page opened on it; stop() ends all three. */
export async function open_session(options = {}) {
  const target = await start_target(options)
  const browser = await launch_browser()
  const page = await browser.context.newPage()
  if (options.onPage) await options.onPage(page)
  await page.goto(target.url)
  return {
    target,
    page,
    stop: async () => {
      await browser.close()
      await target.stop()
    },
  }
}

/** A blank Chromium page with one front-end module loaded as window.N. */
export async function module_page(entry) {
  const code = await bundle_module(entry)
  const browser = await launch_browser()
  const page = await browser.context.newPage()
  await page.setContent('<!doctype html><html><body></body></html>')
  await page.addScriptTag({ content: code })
  return { page, stop: () => browser.close() }
}

/** One command through the page's own browser-mode transport. */
export async function ipc(page, cmd, args = {}) {
  return page.evaluate(
    async ([cmd, args]) => {
      const token = /token=([0-9a-fA-F]+)/.exec(location.hash)?.[1] ?? sessionStorage.getItem('tarvion.token')
      const res = await fetch('/ipc', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': token },
        body: JSON.stringify({ cmd, args }),
      })
      return res.json()
    },
    [cmd, args],
  )
}

// Pages whose every document records its toasts from its first line on.
const recording = new WeakSet()

/**
 * Keeps every toast the page shows from now on, in this document and in each one a reload or
 * a navigation brings (a fresh document starts a fresh record; calling again starts one too).
 * A toast lasts 3 s and the next replaces it, so a busy machine polling the page can miss one;
 * wait_toast looks at all that were shown. Called before the first navigation (open_session's
 * onPage), it also sees the toasts of the first load.
 */
export async function record_toasts(page) {
  const install = () => {
    if (window !== window.top) return
    const seen = (window.__toasts = [])
    const note = () => document.querySelectorAll('.toast').forEach((t) => seen.push(t.textContent ?? ''))
    new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true })
  }
  if (!recording.has(page)) {
    recording.add(page)
    await page.addInitScript(install)
  }
  await page.evaluate(install)
}

/**
 * Waits until a recorded toast holds `text` (a string it contains, or a RegExp it matches);
 * a time-out names the toasts that were shown.
 */
export async function wait_toast(page, text, timeout = GUARD_MS) {
  const want = text instanceof RegExp ? { source: text.source, flags: text.flags } : { part: text }
  try {
    await page.waitForFunction(
      (w) => (window.__toasts ?? []).some((x) => (w.part !== undefined ? x.includes(w.part) : new RegExp(w.source, w.flags).test(x))),
      want,
      { timeout },
    )
  } catch (e) {
    const shown = [...new Set(await page.evaluate(() => window.__toasts ?? []))]
    throw new Error(`no toast with ${text instanceof RegExp ? text : `"${text}"`} in ${timeout} ms; shown: ${JSON.stringify(shown)}`, { cause: e })
  }
}

/**
 * Waits until what `locator` shows has stopped moving: the element and everything in it have
 * run their entrance animations (a dialog's or a menu's pop), so boxes measured afterwards are
 * where the pointer lands. Endless animations (a spinner) are left out.
 */
export async function settled(locator) {
  await locator.evaluate((el) =>
    Promise.all(
      el
        .getAnimations({ subtree: true })
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => {})),
    ),
  )
}

/**
 * Waits until `ready()` holds, for what the page sends without waiting for its answer (an action
 * after the undo time): the stub records the request when it arrives, which on a busy machine can
 * be well after the page has moved on. `ready` may answer by a promise (a look into a frame).
 * Gives up after `timeout` ms and leaves the caller's assert to say what is missing.
 */
export async function until(ready, timeout = GUARD_MS) {
  const end = Date.now() + timeout
  while (!(await ready()) && Date.now() < end) await new Promise((r) => setTimeout(r, 50))
}

/**
 * A file's text, or null when it is gone: Dovecot renames a Maildir file when its flags change
 * or it moves from new/ to cur/, so one listed a moment ago may be gone under its new name.
 */
export function read_if_there(file) {
  try {
    return readFileSync(file, 'utf8')
  } catch (e) {
    if (e.code === 'ENOENT') return null
    throw e
  }
}

/** An account whose servers nobody answers (port 1), for what needs one but no mail; reloads the page. */
export async function add_unreachable_account(page, name, user) {
  const added = await ipc(page, 'add_account', {
    input: {
      name, email: `${user}@example.test`, imap_host: '127.0.0.1', imap_port: 1, imap_security: 'tls',
      smtp_host: '127.0.0.1', smtp_port: 1, smtp_security: 'tls', username: user, password: 'x', color: '#C4362C',
    },
  })
  if (!('ok' in added)) throw new Error(`add_account: ${JSON.stringify(added)}`)
  await page.reload()
}

/** Adds the Dovecot peer's USER as an account (no SMTP server) and reloads the page. */
// The Dovecot peer's user as an account; with `smtp`, that SMTP peer is its sending server
// (without one, a port nothing listens on).
export async function add_dovecot_account(page, dovecot, smtp = null) {
  const added = await ipc(page, 'add_account', {
    input: {
      name: 'Dovecot', email: `${dovecot.env.USER}@localhost`, imap_host: '127.0.0.1', imap_port: Number(dovecot.env.IMAPS_PORT), imap_security: 'tls',
      smtp_host: '127.0.0.1', smtp_port: smtp ? Number(smtp.env.TLS_PORT) : 1, smtp_security: 'tls', username: dovecot.env.USER,
      password: dovecot.env.PASSWORD, color: '#C4362C',
    },
  })
  if (!('ok' in added)) throw new Error(`add_account: ${JSON.stringify(added)}`)
  await page.reload()
}

// The real program with one mailbox that reads and sends: Dovecot seeded from `seed`, the
// SMTP peer taking the mailbox's own login (as a real mailbox does), both CAs trusted, and a
// private Secret Service for the password. stop() ends everything.
export async function open_mail_session(seed) {
  const dovecot = await start_peer('dovecot', [seed])
  const smtp = await start_peer('smtp', [`--user=${dovecot.env.USER}`, `--password=${dovecot.env.PASSWORD}`])
  const bundle = join(dovecot.dir, 'trust.pem')
  writeFileSync(bundle, readFileSync(dovecot.env.CA_FILE, 'utf8') + readFileSync(smtp.env.CA, 'utf8'))
  const keyring = await start_peer('gnome-keyring')
  const s = await open_session({ env: { SSL_CERT_FILE: bundle, ...keyring.env } })
  await add_dovecot_account(s.page, dovecot, smtp)
  return {
    dovecot, smtp, page: s.page,
    async stop() {
      await s.stop()
      smtp.stop()
      dovecot.stop()
      keyring.stop()
    },
  }
}

/**
 * What Chromium's accessibility tree says of the elements matching `selector` (or, with null,
 * of the focused one): role, name and the states it exposes (pressed, checked, expanded,
 * keyshortcuts…), as a screen reader reads them.
 */
export async function ax_nodes(page, selector = null) {
  const cdp = await page.context().newCDPSession(page)
  try {
    if (selector === null) {
      selector = '[data-ax-probe]'
      await page.evaluate(() => document.activeElement?.setAttribute('data-ax-probe', ''))
    }
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 })
    const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector })
    const out = []
    for (const nodeId of nodeIds) {
      const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false })
      const n = nodes.find((x) => !x.ignored) ?? nodes[0]
      const states = Object.fromEntries((n.properties ?? []).map((p) => [p.name, p.value.value]))
      out.push({ role: n.role?.value, name: n.name?.value ?? '', ...states })
    }
    return out
  } finally {
    await page.evaluate(() => document.querySelector('[data-ax-probe]')?.removeAttribute('data-ax-probe')).catch(() => {})
    await cdp.detach()
  }
}

let axe_source = null
/**
 * The accessibility engine's critical and serious findings on the page, one line each, with
 * text left outside the landmarks (lost to a screen reader's landmark keys).
 */
export async function axe_findings(page) {
  axe_source ??= readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')
  // Evaluated by the test's driver, as the page's policy lets no script in that the program did not ship.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axe_source)
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }))
  return result.violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious' || v.id === 'region')
    .flatMap((v) => v.nodes.map((n) => `${v.impact} ${v.id}: ${n.target.join(' ')}`))
}
