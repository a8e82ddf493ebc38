// The content security policies the program serves, asked of the built program itself
// (`tarvion --web-policies ORIGIN`), so the stand-in server can never drift from them.
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

// The program CTest names, else the one the README's build leaves in build/.
function program() {
  const bin = process.env.TARVION_BIN || join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'tarvion')
  if (!existsSync(bin)) throw new Error(`the program's policies need the built program (TARVION_BIN or ${bin})`)
  return bin
}

const asked = new Map()
function policies(ipc_origin) {
  if (!asked.has(ipc_origin))
    asked.set(ipc_origin, JSON.parse(execFileSync(program(), ['--web-policies', ipc_origin], { encoding: 'utf8' })))
  return asked.get(ipc_origin)
}

/** The main page's policy for the page served with this IPC origin. */
export function program_csp(ipc_origin) {
  return policies(ipc_origin).page
}

/** The program's mail view for a request path: { policy, document }, or null for another path. */
export function program_mail_view(path) {
  // The views do not depend on the origin.
  return policies('http://127.0.0.1').mail_views[path] ?? null
}

/** The project's version, written once in the top CMakeLists.txt, as the program answers it. */
export function program_version() {
  const cmake = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'CMakeLists.txt'), 'utf8')
  const version = /project\(tarvion VERSION ([0-9.]+)/.exec(cmake)?.[1]
  if (!version) throw new Error('no project version in CMakeLists.txt')
  return version
}
