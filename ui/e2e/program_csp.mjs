// The content security policy the program sends with its page, read from the program's own
// source so the stand-in server can never drift from it: the string literals of
// content_security_policy() up to the IPC origin, then that origin and the web site.
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const SHELL = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'shell')

export function program_csp(ipc_origin) {
  const config = readFileSync(join(SHELL, 'config.cpp'), 'utf8')
  const body = /content_security_policy\([^)]*\)\s*\{([\s\S]*?)csp \+= ipc_origin/.exec(config)
  const site = /kWebSite\s*=\s*"([^"]+)"/.exec(readFileSync(join(SHELL, 'config.hpp'), 'utf8'))
  if (!body || !site) throw new Error('the content security policy was not found in src/shell/config.cpp')
  const fixed = [...body[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join('')
  if (!/default-src/.test(fixed)) throw new Error('the content security policy read from src/shell/config.cpp is incomplete')
  return `${fixed}${ipc_origin} ${site[1]}`
}

/**
 * The program's mail view for a request path (see src/shell/mail_view.cpp), read from its
 * source as above: { policy, document }, or null for another path.
 */
export function program_mail_view(path) {
  const source = readFileSync(join(SHELL, 'mail_view.cpp'), 'utf8')
  const literal = (name) => {
    const m = new RegExp(`${name}\\s*=\\s*((?:\\s*"(?:[^"\\\\]|\\\\.)*")+)`).exec(source)
    if (!m) throw new Error(`${name} was not found in src/shell/mail_view.cpp`)
    return [...m[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((x) => JSON.parse(`"${x[1]}"`)).join('')
  }
  const states = /kMailViewStates\[\]\s*=\s*\{([\s\S]*?)\};/.exec(source)
  if (!states) throw new Error('kMailViewStates was not found in src/shell/mail_view.cpp')
  for (const m of states[1].matchAll(/\{"([^"]+)",\s*"([^"]*)"\}/g))
    if (m[1] === path) return { policy: literal('kMailViewPolicy') + m[2], document: literal('kMailViewDocument') }
  return null
}
