// Serves the built front end over HTTP the way the program's browser mode does (token in the
// fragment, POST /ipc with X-Tarvion-Token, Server-Sent Events on /events?token=), with a
// minimal stand-in for the command dispatch. It lets the browser tests run before, and
// beside, the real program; it knows only the commands those tests need.
import { createServer } from 'node:http'
import { randomBytes } from 'node:crypto'
import { readFile } from 'node:fs/promises'
import { extname, join, normalize } from 'node:path'
import { program_csp, program_mail_view, program_version } from './program_csp.mjs'
import { stand_in_commands } from './stand_in_commands.mjs'

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
}

export function default_profile() {
  return {
    version: 1,
    appearance: { theme: 'system', density: 'comfortable', font_size: 14, skin: 'fresh', threads: true, swipe_right: '', swipe_left: '' },
    groups: [],
    account_groups: {},
    snoozes: [],
    kabrix: { url: '' },
    ai: { enabled: true },
  }
}

/**
 * options: root (dist folder), ukazka (bool), scena (text), accounts (list), rows (list of
 * summaries answered for every message list), messages (details by "account|folder|uid"),
 * commands (further handlers by name); every call made is kept in `calls`.
 */
export async function start_stub(options) {
  const token = randomBytes(32).toString('hex')
  const calls = []
  const commands = {
    ...stand_in_commands({ version: program_version(), ...options, profile: default_profile() }),
    ...(options.commands ?? {}),
  }
  let csp = ''
  const server = createServer(async (req, res) => {
    // Every answer carries the program's own policy, so the page runs as it does in the program.
    if (options.csp !== false) res.setHeader('Content-Security-Policy', csp)
    const url = new URL(req.url, 'http://127.0.0.1')
    if (url.pathname === '/ipc' && req.method === 'POST') {
      if (req.headers['x-tarvion-token'] !== token) {
        res.writeHead(403).end()
        return
      }
      let body = ''
      for await (const chunk of req) body += chunk
      const { cmd, args } = JSON.parse(body)
      calls.push({ cmd, args })
      const fn = commands[cmd]
      let reply
      try {
        reply = fn ? { ok: (await fn(args ?? {})) ?? null } : { error: `Command ${cmd} not found` }
      } catch (e) {
        // A command may fail as the program's do, with its kind and row beside the text.
        reply = e && typeof e === 'object' && typeof e.error === 'string' ? e : { error: String(e) }
      }
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(reply))
      return
    }
    if (url.pathname === '/events') {
      if (url.searchParams.get('token') !== token) {
        res.writeHead(403).end()
        return
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' })
      res.write(': ok\n\n')
      return
    }
    res.setHeader('Referrer-Policy', 'no-referrer')
    const view = program_mail_view(url.pathname)
    if (view) {
      if (options.csp !== false) res.setHeader('Content-Security-Policy', view.policy)
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' }).end(view.document)
      return
    }
    const path = normalize(url.pathname === '/' ? '/index.html' : url.pathname)
    if (path.includes('..')) {
      res.writeHead(404).end()
      return
    }
    try {
      const data = await readFile(join(options.root, path))
      res.writeHead(200, { 'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream' }).end(data)
    } catch {
      res.writeHead(404).end()
    }
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const port = server.address().port
  csp = program_csp(`http://127.0.0.1:${port}`)
  return {
    url: `http://127.0.0.1:${port}/#token=${token}`,
    calls,
    stop: () =>
      new Promise((r) => {
        server.closeAllConnections()
        server.close(r)
      }),
  }
}
