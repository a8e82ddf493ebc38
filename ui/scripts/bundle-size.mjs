// Prints the size of the built front end, file by file and in total (raw and gzip).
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
