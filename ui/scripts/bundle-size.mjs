// Prints the size of the built front end, file by file and in total (raw and gzip), and what
// the start loads: index.html with the scripts and style sheets it names; the views loaded on
// demand are the other script files.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { gzipSync } from 'node:zlib'

const root = new URL('../dist/', import.meta.url).pathname
const files = []
const walk = (dir) => {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name)
    if (statSync(p).isDirectory()) walk(p)
    else files.push(p)
  }
}
walk(root)
let raw = 0
let gz = 0
for (const f of files.sort()) {
  const data = readFileSync(f)
  const z = gzipSync(data).length
  raw += data.length
  gz += z
  console.log(`  ${relative(root, f).padEnd(40)} ${String(data.length).padStart(8)} B  gzip ${String(z).padStart(7)} B`)
}
console.log(`bundle: ${files.length} files, ${(raw / 1024).toFixed(1)} kB, gzip ${(gz / 1024).toFixed(1)} kB`)

// What the page names: <script src>, <link rel="modulepreload"|"stylesheet" href>, relative to dist.
const html = readFileSync(join(root, 'index.html'), 'utf8')
const named = new Set(['index.html'])
for (const m of html.matchAll(/<(?:script|link)\b[^>]*?(?:src|href)="\.?\/?([^"]+)"[^>]*>/g))
  if (/\.(?:js|css)$/.test(m[1])) named.add(m[1])
let startRaw = 0
let startGz = 0
let startScript = 0
for (const f of named) {
  const data = readFileSync(join(root, f))
  startRaw += data.length
  startGz += gzipSync(data).length
  if (f.endsWith('.js')) startScript += data.length
}
const scripts = files.filter((f) => f.endsWith('.js')).length
console.log(
  `start: ${named.size} files, ${(startRaw / 1024).toFixed(1)} kB, gzip ${(startGz / 1024).toFixed(1)} kB; ` +
    `start script ${(startScript / 1024).toFixed(1)} kB of ${scripts} script files`,
)
