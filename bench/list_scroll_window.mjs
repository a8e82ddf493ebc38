// The message list scrolled to the bottom of a very long folder, in headless Chromium (the
// real front end over the stand-in server, whose INBOX of N answers its pages by cursor as the
// back end does): the memory of the whole browser process tree once the list is at the folder's
// end, and the time of one scroll step there (half a screen, until two frames are painted).
// Beside it in the same run: the floor, the same browser on an empty INBOX; and main's front
// end (MAIN_DIST, its ui/dist built in a separate folder), walked the same way: the bench
// scrolls to the end and presses "Načítať staršie správy" whenever it shows, so a list that
// does not ask for the next page itself still gets there.
//
// Every change of the list still costs the front end time in proportion to the rows it holds
// (the threads, the rows' keys and heights are worked out again), so the walk grows with the
// square of N: 50,000 takes about a minute here, a million would take hours; N defaults to
// 50,000.
//
//   (cd ui && npx vite build) && MAIN_DIST=/path/to/main/ui/dist node bench/list_scroll_window.mjs [N]
import { readFileSync, readdirSync } from 'node:fs'
import { DIST, launch_browser } from '../ui/e2e/harness.mjs'
import { start_stub } from '../ui/e2e/stub_server.mjs'
import { big_folder_options } from '../ui/e2e/big_folder.mjs'

const N = Number(process.argv[2] ?? 50_000)
const STEPS = 80

/** Rss, Pss and private memory (MiB) of every process below this one: the browser and its
 *  children. Rss counts a page shared by several of them once in each; Pss shares it out, by
 *  what else maps it (other browsers on the machine too); the private part is theirs alone. */
function tree_memory() {
  const parent = new Map()
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8')
      parent.set(Number(d), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
    } catch {
      // A process that ended meanwhile.
    }
  }
  const below = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === process.pid) return true
    return false
  }
  let rss = 0
  let pss = 0
  let own = 0
  for (const pid of parent.keys()) {
    if (!below(pid)) continue
    try {
      const roll = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      rss += Number(/^Rss:\s+(\d+)/m.exec(roll)?.[1] ?? 0)
      pss += Number(/^Pss:\s+(\d+)/m.exec(roll)?.[1] ?? 0)
      own += Number(/^Private_Clean:\s+(\d+)/m.exec(roll)?.[1] ?? 0) + Number(/^Private_Dirty:\s+(\d+)/m.exec(roll)?.[1] ?? 0)
    } catch {
      // As above.
    }
  }
  return { rss: Math.round(rss / 1024), pss: Math.round(pss / 1024), own: Math.round(own / 1024) }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1]
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

async function measure(label, root, n) {
  const stub = await start_stub({ root, ...big_folder_options(n) })
  const browser = await launch_browser()
  const page = await browser.context.newPage()
  await page.goto(stub.url)
  await page.locator('.sidebar .side-item.folder').first().click()
  const last = `Faktúra č. 1 za služby v decembri`
  const started = performance.now()
  if (n > 0) {
    await page.locator('.row').first().waitFor()
    for (;;) {
      const end = await page.locator('.list-scroll').evaluate(async (el, last) => {
        el.scrollTop = el.scrollHeight
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
        const rows = el.querySelectorAll('.row .subject')
        if (rows[rows.length - 1]?.textContent === last) return true
        el.querySelector('.more')?.click()
        return false
      }, last)
      if (end) break
    }
  } else {
    await page.locator('.empty').waitFor()
  }
  const walk_s = (performance.now() - started) / 1000
  const step_ms = await page.locator('.list-scroll').evaluate(async (el, steps) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
    const out = []
    for (let i = 0; i < steps; i++) {
      const t = performance.now()
      el.scrollTop -= el.clientHeight / 2
      await frame()
      out.push(performance.now() - t)
    }
    return out
  }, STEPS)
  const inDocument = await page.locator('.row').count()
  // Memory once the page is idle and its garbage collected.
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('HeapProfiler.collectGarbage')
  const heap = Math.round((await cdp.send('Runtime.getHeapUsage')).usedSize / 2 ** 20)
  await sleep(2000)
  const mem = tree_memory()
  await browser.close()
  await stub.stop()
  // The shared browser ends a moment after its last context; the next measure starts its own.
  await sleep(2500)
  return { label, n, walk_s: walk_s.toFixed(1), step_ms: median(step_ms).toFixed(1), step_max_ms: Math.max(...step_ms).toFixed(1), rows_in_document: inDocument, heap, ...mem }
}

const out = []
out.push(await measure('floor (empty INBOX)', DIST, 0))
if (process.env.MAIN_DIST) out.push(await measure('main', process.env.MAIN_DIST, N))
out.push(await measure('this build', DIST, N))
for (const r of out)
  console.log(
    `${r.label.padEnd(22)} N=${String(r.n).padStart(8)}  walk ${r.walk_s.padStart(7)} s  step ${r.step_ms} ms (max ${r.step_max_ms})  rows drawn ${r.rows_in_document}  page JS heap ${r.heap} MiB  tree: RSS ${r.rss}, PSS ${r.pss}, private ${r.own} MiB`,
  )
