// The message list scrolled to the bottom of a very long folder, in headless Chromium (the
// real front end over the stand-in server, whose INBOX of N answers its pages by cursor as the
// back end does): the memory of the whole browser process tree once the list is at the folder's
// end, and the time of one scroll step there (half a screen, until two frames are painted).
// Beside it in the same run: the floor, the same browser on an empty INBOX; and main's front
// end (MAIN_DIST, its ui/dist built in a separate folder), walked the same way: the bench
// scrolls to the end and presses "Načítať staršie správy" whenever it shows, so a list that
// does not ask for the next page itself still gets there.
//
// Each step of the walk scrolls on to 150 rows past the last row drawn (for a list that holds its
// rows to their end, its end) and is timed until new rows are drawn below and two frames are
// painted (the stand-in's answer included, when the rows had to be asked for), and the times
// are told by where in the folder the step lies. A build whose pages cost in proportion to the rows
// held walks in the square of N: main is walked at MAIN_N (default 50,000), this build at N
// (default 1,000,000).
//
// Both builds show the folder without threads (THREADS=1: with them, as a user's list shows it
// unless the setting is off), so a build that holds a band of the folder's rows
// (those near the screen) does so; the jump to the oldest is timed first: End pressed on the
// first row until the folder's oldest row is painted (a build that goes to the last row it holds
// reaches no oldest row: "not reached"); its floor is End in a folder of 100 rows, all held,
// whose last rows are painted without a query. The bar taken to the bottom is timed the same way.
//
// Beside the times, a Chromium trace of the End presses and of TRACED steps of the walk (from its
// 30th on) tells where the page's main thread spent them: style, layout, paint (pre-paint, paint,
// layers and the commit), script, gc and the rest, and the raster on the workers (trace_phases).
//
// Last, what the renderer holds by its own allocators (a memory-infra dump) and its DOM counters:
// after a long walk the largest part that grew is the buffer partition, nearly all of it the
// bodies of the stand-in's answers that the driver's network domain keeps (Playwright enables it
// on every page; a page driven by the DevTools protocol alone, without it, kept 2-3 MiB there
// after the same walk), so the tree's RSS after a walk overstates what the page itself holds.
//
// FAST=1 walks as fast as the page answers: the list is scrolled to its end again as soon as
// it has grown and painted one frame (no wait of two frames before and after), so a million
// rows can be walked; its page time is then from the scroll to the first frame after the list
// grew, and the busy time is what the page's main thread did in between.
//
//   (cd ui && npx vite build) && MAIN_DIST=/path/to/main/ui/dist node bench/list_scroll_window.mjs [N]
import { readFileSync, readdirSync } from 'node:fs'
import { DIST, launch_browser } from '../ui/e2e/harness.mjs'
import { default_profile, start_stub } from '../ui/e2e/stub_server.mjs'
import { big_folder_options } from '../ui/e2e/big_folder.mjs'
import { told_phases, trace_phases } from './trace_phases.mjs'

const N = Number(process.argv[2] ?? 1_000_000)
const MAIN_N = Number(process.env.MAIN_N ?? 50_000)
const STEPS = 80
const FAST = process.env.FAST === '1'
const TRACED = Number(process.env.TRACED ?? 20)
const TRACE_FROM = 30
const THREADS = process.env.THREADS === '1'
// SPREAD=k puts every third message in a thread of messages k UIDs apart (a multiple of 3), so
// a thread reaches over the whole folder; without it every message is a thread alone.
const SPREAD = Number(process.env.SPREAD ?? 0)

/**
 * What the page's renderer holds, from a detailed memory-infra dump of the browser (MiB, the
 * renderer's own allocators) and its DOM counters: the nodes and listeners a page leaks show
 * there, the engine's caches and tiles under their own names. Of the buffer partition, most
 * after a long walk are the bodies of the answers the driver's network domain keeps for its
 * own use (Playwright enables it on every page), which a user's browser does not hold.
 */
async function renderer_memory(browser, cdp) {
  const dom = await cdp.send('Memory.getDOMCounters')
  const session = await browser.context.browser().newBrowserCDPSession()
  const events = []
  session.on('Tracing.dataCollected', (e) => events.push(...e.value))
  const complete = new Promise((r) => session.once('Tracing.tracingComplete', r))
  await session.send('Tracing.start', {
    traceConfig: { includedCategories: ['disabled-by-default-memory-infra'], memoryDumpConfig: { triggers: [] } },
    transferMode: 'ReportEvents',
  })
  await session.send('Tracing.requestMemoryDump', { deterministic: true, levelOfDetail: 'detailed' })
  await session.send('Tracing.end')
  await complete
  await session.detach()
  const names = ['v8', 'blink_gc', 'partition_alloc/partitions/buffer', 'malloc', 'cc/tile_memory', 'font_caches', 'web_cache', 'skia']
  const size = (a) => (a?.attrs?.size ? parseInt(a.attrs.size.value, 16) / 2 ** 20 : 0)
  // The renderer is the process whose dump has the page's garbage-collected heap.
  const dump = events.find((e) => e.ph === 'v' && e.args?.dumps?.allocators?.blink_gc)?.args.dumps.allocators ?? {}
  const parts = names.map((n) => `${n} ${size(dump[n]).toFixed(1)}`).join(', ')
  return `DOM nodes ${dom.nodes}, listeners ${dom.jsEventListeners}, documents ${dom.documents}; renderer: ${parts}`
}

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
  const profile = default_profile()
  profile.appearance.threads = THREADS
  const stub = await start_stub({ root, ...big_folder_options(n, { get_profile: () => profile }, SPREAD) })
  const browser = await launch_browser()
  const page = await browser.context.newPage()
  await page.goto(stub.url)
  await page.locator('.sidebar .side-item.folder').first().click()
  const last = `Faktúra č. 1 za služby v decembri`
  // The page's main thread: its busy time (script, style, layout, paint) over each page, which
  // leaves out the frames and the stand-in's answer the page only waits for.
  const perf = await page.context().newCDPSession(page)
  await perf.send('Performance.enable')
  const metric = async (name) => (await perf.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value * 1000
  const busy = () => metric('TaskDuration')
  // Of it, the page's own script (the rest is style, layout and painting the rows).
  const script = () => metric('ScriptDuration')
  // End pressed three times from the first row: the first opens the reader for the first time.
  const jumps = []
  let jump_phases = '-'
  if (n > 0) {
    await page.locator('.row').first().waitFor()
    const trace = await trace_phases(perf)
    for (let k = 0; k < 3; k++) {
      await page.locator('.row').first().focus()
      await sleep(300)
      const took = page.evaluate(async (last) => {
        const t = performance.now()
        const has = () => [...document.querySelectorAll('.row .subject')].some((e) => e.textContent === last)
        const seen = await new Promise((r) => {
          const o = new MutationObserver(() => has() && (o.disconnect(), r(true)))
          o.observe(document.body, { subtree: true, childList: true, characterData: true })
          setTimeout(() => (o.disconnect(), r(has())), 3000)
        })
        await new Promise((r) => requestAnimationFrame(r))
        return seen ? performance.now() - t : null
      }, last)
      await page.keyboard.press('End')
      const ms = await took
      jumps.push(ms === null ? 'not reached' : ms.toFixed(1))
      await page.keyboard.press('Home')
      await page.waitForFunction(() => document.querySelector('.row[aria-posinset="1"]'))
      await page.locator('.list-scroll').evaluate((el) => (el.scrollTop = 0))
    }
    // Home and the way back are in the trace too: the split is of the whole round of a press.
    jump_phases = told_phases(await trace.stop(), 3)
  }
  const jump_ms = jumps.join(' / ') || '-'
  // The scroll bar taken to the bottom: the range's end until the oldest row is painted.
  const bars = []
  for (let k = 0; n > 0 && k < 3; k++) {
    bars.push(await page.locator('.list-scroll').evaluate(async (el, last) => {
      const t = performance.now()
      const has = () => [...el.querySelectorAll('.row .subject')].some((e) => e.textContent === last)
      el.scrollTop = el.scrollHeight
      while (!has() && performance.now() - t < 3000) await new Promise((r) => requestAnimationFrame(r))
      const ms = has() ? (performance.now() - t).toFixed(1) : 'not reached'
      el.scrollTop = 0
      for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r))
      return ms
    }, last))
    await page.waitForFunction(() => document.querySelector('.row[aria-posinset="1"]'))
  }
  const bar_ms = bars.join(' / ') || '-'
  const started = performance.now()
  // [where in the folder (0 the newest, 1 the oldest), ms, busy ms, script ms, traced] of each page.
  const pages = []
  let step_trace = null
  let step_phases = '-'
  if (n > 0) {
    await page.locator('.row').first().waitFor()
    for (;;) {
      if (pages.length === TRACE_FROM && TRACED > 0) step_trace = await trace_phases(perf)
      if (step_trace && pages.length === TRACE_FROM + TRACED) {
        step_phases = told_phases(await step_trace.stop(), TRACED)
        step_trace = null
      }
      const was = await busy()
      const wasScript = await script()
      const step = await page.locator('.list-scroll').evaluate(async (el, [last, fast]) => {
        const frame = () => new Promise((r) => requestAnimationFrame(r))
        const t = performance.now()
        const height = el.scrollHeight
        const shownLast = () => [...el.querySelectorAll('.row .subject')].pop()?.textContent
        const before = shownLast()
        if (before === last) return { end: true }
        // Scrolled on to 150 rows past the last row drawn: a list that ends there (the rows it
        // holds) is scrolled to its end; a band, whose scroll range stands for the whole folder,
        // to rows it may not hold, as a user scrolling on reaches them.
        const rows = [...el.querySelectorAll('.row')]
        const lastRow = rows[rows.length - 1]
        const size = Number(lastRow?.getAttribute('aria-setsize') ?? 0)
        const perRow = Math.min((lastRow?.offsetHeight ?? 0) + 2, size > 0 ? el.scrollHeight / size : Infinity)
        const toLast = lastRow ? lastRow.getBoundingClientRect().top - el.getBoundingClientRect().top : 0
        el.scrollTop = Math.min(el.scrollHeight, el.scrollTop + toLast + 150 * perRow)
        await frame()
        if (!fast) await frame()
        // A list taller than its scroll range keeps its height as it grows: scrolled on, it
        // shows its new last row instead.
        const same = () => el.scrollHeight === height && shownLast() === before
        // A list that asks for its next page itself has grown by now, or soon; the button is
        // for one that does not.
        const asked = performance.now()
        while (fast && same() && performance.now() - asked < 300) await frame()
        if (!fast || same()) el.querySelector('.more')?.click()
        // The page has come when the list grew; then frames more for it to be painted.
        while (same() && performance.now() - t < 5000) await frame()
        await frame()
        if (!fast) await frame()
        const uid = Number(/\d+/.exec(shownLast() ?? '')?.[0] ?? 0)
        return { end: false, ms: performance.now() - t, uid }
      }, [last, FAST])
      if (step.end) {
        // A walk shorter than the stretch traced: what it had.
        if (step_trace) step_phases = told_phases(await step_trace.stop(), pages.length - TRACE_FROM) + ` (${pages.length - TRACE_FROM} steps)`
        break
      }
      pages.push([1 - step.uid / n, step.ms, (await busy()) - was, (await script()) - wasScript, !!step_trace])
    }
  } else {
    await page.locator('.empty').waitFor()
  }
  const walk_s = (performance.now() - started) / 1000
  const busyBefore = await busy()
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
  const step_busy_ms = ((await busy()) - busyBefore) / STEPS
  const inDocument = await page.locator('.row').count()
  // Memory once the page is idle and its garbage collected.
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('HeapProfiler.collectGarbage')
  const heap = Math.round((await cdp.send('Runtime.getHeapUsage')).usedSize / 2 ** 20)
  await sleep(2000)
  const mem = tree_memory()
  // What of it the browser gives back when told memory is short: caches, not rows held.
  await cdp.send('Memory.simulatePressureNotification', { level: 'critical' })
  await sleep(2000)
  const pressed = tree_memory()
  // Last: tracing starts buffers of its own in every process.
  const held = await renderer_memory(browser, cdp)
  await browser.close()
  await stub.stop()
  // The shared browser ends a moment after its last context; the next measure starts its own.
  await sleep(2500)
  // The pages' times in each tenth of the folder, and of its last page; the steps traced are
  // left out (the trace's own cost is in them).
  const tenth = (t, k) => pages.filter(([at, , , , traced]) => !traced && at >= t / 10 && at < (t + 1) / 10).map((p) => p[k])
  const told = (k) =>
    Array.from({ length: 10 }, (_, t) => tenth(t, k))
      .map((xs) => (xs.length ? `${median(xs).toFixed(0)}/${Math.max(...xs).toFixed(0)}` : '-'))
      .join(' ')
  const page_ms = told(1)
  const busy_ms = told(2)
  const script_ms = told(3)
  return { label, n, jump_ms, jump_phases, step_phases, bar_ms, walk_s: walk_s.toFixed(1), pages: pages.length, page_ms, busy_ms, script_ms, step_busy_ms: step_busy_ms.toFixed(1), step_ms: median(step_ms).toFixed(1), step_max_ms: Math.max(...step_ms).toFixed(1), rows_in_document: inDocument, heap, ...mem, held, pressed }
}

/** One measure's lines, told as soon as it is done: a walk of a million takes a while. */
function tell(r) {
  console.log(
    `${r.label.padEnd(22)} N=${String(r.n).padStart(8)}  walk ${r.walk_s.padStart(7)} s  step ${r.step_ms} ms (max ${r.step_max_ms}, busy ${r.step_busy_ms})  rows drawn ${r.rows_in_document}  page JS heap ${r.heap} MiB  tree: RSS ${r.rss}, PSS ${r.pss}, private ${r.own} MiB`,
  )
  console.log(`${''.padEnd(22)} End on the first row to the oldest row painted, three presses: ${r.jump_ms} ms; the bar taken to the bottom: ${r.bar_ms} ms`)
  console.log(`${''.padEnd(22)} an End press and its way back, traced: ${r.jump_phases}`)
  console.log(`${''.padEnd(22)} after a memory pressure signal: RSS ${r.pressed.rss}, PSS ${r.pressed.pss}, private ${r.pressed.own} MiB`)
  console.log(`${''.padEnd(22)} then ${r.held}`)
  if (!r.pages) return
  console.log(`${''.padEnd(22)} ${r.pages} pages${FAST ? ' (walked fast)' : ''}, ms median/max by tenth of the folder, newest first: ${r.page_ms}`)
  console.log(`${''.padEnd(22)} the page's main thread busy over a page, ms median/max by tenth:     ${r.busy_ms}`)
  console.log(`${''.padEnd(22)} of which its script, ms median/max by tenth:                          ${r.script_ms}`)
  console.log(`${''.padEnd(22)} a step of the walk, traced (steps ${TRACE_FROM + 1}-${TRACE_FROM + TRACED}): ${r.step_phases}`)
}

console.log(`the folder shown ${THREADS ? 'with' : 'without'} threads${SPREAD ? `, every third message in a thread ${SPREAD} apart` : ''}`)
tell(await measure('floor (empty INBOX)', DIST, 0))
// The jump's floor: End in a folder held whole, which paints the rows at its end without a query.
tell(await measure('floor (100 rows held)', DIST, 100))
if (process.env.MAIN_DIST) tell(await measure('main', process.env.MAIN_DIST, MAIN_N))
if (process.env.MAIN_DIST && MAIN_N !== N) tell(await measure('this build', DIST, MAIN_N))
tell(await measure('this build', DIST, N))

