// Where a page's main thread spends a stretch of work, from a Chromium trace over the DevTools
// protocol: the self time of each traced event on the renderer's main thread, given to the
// innermost phase it lies in (style, layout, paint, script, gc; the rest "other": tasks,
// messages, network), and the raster of its tiles on the worker threads beside it.

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'v8.execute', 'toplevel', 'cc']

const PHASES = [
  ['gc', /GC|Scavenge|MarkCompact/],
  ['style', /^(UpdateLayoutTree|Document::updateStyle|Document::recalcStyle|Document::rebuildLayoutTree|StyleEngine)/],
  ['layout', /^(Layout$|LocalFrameView::layout|LocalFrameView::performLayout|InlineNode)/],
  ['paint', /^(PrePaint|CullRectUpdate|Paint$|LocalFrameView::RunPaintLifecyclePhase|PaintArtifactCompositor|Layerize|Commit$|Blink.CompositingInputs)/],
  ['script', /^(RunMicrotasks|v8\.|V8\.|FunctionCall|EvaluateScript|TimerFire|FireAnimationFrame)/],
]

function phase_of(path) {
  for (let i = path.length - 1; i >= 0; i--) for (const [name, re] of PHASES) if (re.test(path[i])) return name
  return 'other'
}

/** Starts a trace on the page's session; stop() ends it and gives the milliseconds by phase. */
export async function trace_phases(cdp) {
  const events = []
  const collect = (e) => events.push(...e.value)
  cdp.on('Tracing.dataCollected', collect)
  const complete = new Promise((r) => cdp.once('Tracing.tracingComplete', r))
  await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: CATEGORIES } })
  return {
    async stop() {
      await cdp.send('Tracing.end')
      await complete
      cdp.off('Tracing.dataCollected', collect)
      return split(events)
    },
  }
}

function split(events) {
  const thread = new Map()
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') thread.set(`${e.pid}:${e.tid}`, e.args.name)
  const main = events.filter((e) => e.ph === 'X' && e.dur !== undefined && thread.get(`${e.pid}:${e.tid}`) === 'CrRendererMain')
  main.sort((a, b) => a.ts - b.ts || b.dur - a.dur)
  const out = { style: 0, layout: 0, paint: 0, script: 0, gc: 0, other: 0, raster: 0 }
  // Events nest by time: each one's own time is its length less its children's.
  const open = []
  for (const e of main) {
    while (open.length && open[open.length - 1].end <= e.ts) open.pop()
    const parent = open[open.length - 1]
    const me = { end: e.ts + e.dur, path: parent ? [...parent.path, e.name] : [e.name], own: e.dur }
    if (parent) parent.own -= e.dur
    open.push(me)
    e.me = me
  }
  for (const e of main) out[phase_of(e.me.path)] += e.me.own / 1000
  for (const e of events) {
    const name = thread.get(`${e.pid}:${e.tid}`) ?? ''
    if (e.ph === 'X' && e.name === 'RasterTask' && /Worker/.test(name)) out.raster += e.dur / 1000
  }
  return out
}

/** The split per unit of work (a scroll step, a key press), as one line. */
export function told_phases(p, per) {
  const f = (k) => `${k} ${(p[k] / per).toFixed(1)}`
  const busy = ['style', 'layout', 'paint', 'script', 'gc', 'other'].reduce((s, k) => s + p[k], 0)
  return `main thread ${(busy / per).toFixed(1)} ms: ${['style', 'layout', 'paint', 'script', 'gc', 'other'].map(f).join(', ')}; ${f('raster')} on the workers`
}
