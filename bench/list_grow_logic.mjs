// The message list's own script for each page of a long folder, without a browser: the rows
// the list holds, the list as shown, its keys, the rows' tops, the window on the screen and
// the open row's "n/m", as the list component works them out when a page comes below. Each
// page is timed from the page's answer to the window worked out, and the times are told by
// where in the folder the page lies, beside the floor: a page onto a list of one page.
//
// The front end is built from a ui/ folder (its src/) for node with Vue kept outside, in a
// child process per build so that each has a heap of its own; MAIN_UI names main's ui/ folder,
// built and timed the same way, in turn with this one.
//
//   node bench/list_grow_logic.mjs [N=1000000] [runs=1]      (MAIN_UI=/path/to/main/ui)
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const HERE = dirname(fileURLToPath(import.meta.url))
const UI = join(HERE, '..', 'ui')
const PAGE = 200
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1]

async function parent() {
  const n = Number(process.argv[2] ?? 1_000_000)
  const runs = Number(process.argv[3] ?? 1)
  const builds = [['this build', UI]]
  if (process.env.MAIN_UI) builds.unshift(['main', process.env.MAIN_UI])
  const dir = mkdtempSync(join(tmpdir(), 'list-grow-'))
  try {
    const entries = builds.map(([label, ui], k) => [label, build(ui, join(dir, `b${k}`))])
    for (let r = 0; r < runs; r++)
      for (const [label, entry] of entries) {
        const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), '--child', entry, String(n)], { encoding: 'utf8', maxBuffer: 1 << 26 })
        console.log(`${label.padEnd(11)} ${out.trim()}`)
      }
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}

/** Builds the list's modules of `ui`/src into `out` for node; gives the entry's path. */
function build(ui, out) {
  const entry = join(out, 'entry.ts')
  execFileSync('mkdir', ['-p', out])
  writeFileSync(
    entry,
    [
      `export { useListRows } from '${ui}/src/composables/mailbox_rows'`,
      `export { useShownList } from '${ui}/src/composables/mailbox_shown'`,
      `export { useMailboxSelection } from '${ui}/src/composables/mailbox_selection'`,
      `export * as lw from '${ui}/src/lib/list_window'`,
      `export { message_key } from '${ui}/src/lib/mail_list'`,
      `export * as vue from 'vue'`,
    ].join('\n'),
  )
  const script = `import { build } from ${JSON.stringify(join(UI, 'node_modules/vite/dist/node/index.js'))}
await build({ root: ${JSON.stringify(ui)}, configFile: false, logLevel: 'error', build: { ssr: ${JSON.stringify(entry)}, outDir: ${JSON.stringify(join(out, 'dist'))}, minify: false, rollupOptions: { external: ['vue'] } } })`
  writeFileSync(join(out, 'build.mjs'), script)
  execFileSync(process.execPath, [join(out, 'build.mjs')], { cwd: UI, stdio: ['ignore', 'ignore', 'inherit'] })
  // The built module imports Vue by name: it is found beside it.
  symlinkSync(join(UI, 'node_modules'), join(out, 'node_modules'))
  return join(out, 'dist', 'entry.js')
}


async function child(entry, n) {
  const { useListRows, useShownList, useMailboxSelection, lw, message_key, vue } = await import(entry)
  const { big_row } = await import(join(UI, 'e2e', 'big_folder.mjs'))
  const { shallowRef, ref } = vue
  const page = (from) => Array.from({ length: Math.min(PAGE, n - from) }, (_, i) => big_row(n, from + i))

  /** A list as the window holds it, with its first page; `open`: a row opened in it. */
  function list_of(first) {
    const list = useListRows()
    const view = shallowRef({ account: 'a1', folder: 'INBOX' })
    const shown = useShownList({ rows: list.rows, view, accounts: shallowRef([{ id: 'a1', email: 'a1@x.sk' }]), profile: shallowRef(null), folders: {}, syncing: ref(false), loadError: ref(''), pageSize: ref(100), storage: null })
    const picked = useMailboxSelection({ rows: list.rows, shown: shown.shown, folders: {} })
    // The list component's part: its keys (kept between pages as each build keeps them) and tops.
    const keys = lw.RowKeys ? new lw.RowKeys(message_key) : null
    let keyed = { rows: [], keys: [] }
    const tops = new lw.RowTops(2)
    list.setOwn(first)
    picked.openMessage(first[10])
    return function grow(got) {
      list.appendOwn(got, list.end())
      const rows = shown.shown.value
      keyed = { rows, keys: keys ? keys.of(rows) : lw.grown_keys(keyed.rows, keyed.keys, rows, message_key) }
      tops.setKeys(keyed.keys, () => 86)
      const t = tops.tops()
      lw.list_window(t, t[t.length - 1] - 800, 800, 800)
      return [picked.position.value.text, shown.listSize.value, shown.showMore.value]
    }
  }

  // The floor: a page onto a list of one page, on lists of their own.
  const floor = []
  for (let k = 0; k < 50; k++) {
    const grow = list_of(page(0))
    const got = page(PAGE)
    const t = performance.now()
    grow(got)
    floor.push(performance.now() - t)
  }
  const grow = list_of(page(0))
  const times = []
  for (let at = PAGE; at < n; at += PAGE) {
    const got = page(at)
    const t = performance.now()
    grow(got)
    times.push(performance.now() - t)
  }
  const tenths = Array.from({ length: 10 }, (_, k) => times.slice(Math.floor((k * times.length) / 10), Math.floor(((k + 1) * times.length) / 10)))
  const told = tenths.map((xs) => `${median(xs).toFixed(2)}/${Math.max(...xs).toFixed(0)}`).join(' ')
  const heap = Math.round(process.memoryUsage().heapUsed / 2 ** 20)
  console.log(`N=${n}: floor ${median(floor).toFixed(2)} ms; ${times.length} pages, ms median/max by tenth, newest first: ${told}; heap ${heap} MiB`)
}

if (process.argv[2] === '--child') await child(process.argv[3], Number(process.argv[4]))
else await parent()
