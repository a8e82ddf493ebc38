// The start probe: the first message list the page paints is reported to the back end once,
// so that a benchmark can time the way from starting the program to a list on the screen. The
// same moment is left as a performance mark, which a browser's own timeline can read. The report
// carries the page's own time of it, from its navigation start, so that the benchmark can tell
// the page's share from the process's and the engine's start before it, and the phases on the
// way: marks the start leaves (start_phase), and when the document, the style sheet and the
// script arrived by the engine's own resource timing where it keeps one.

import { after_paint } from './after_paint'

export const FIRST_LIST_MARK = 'tarvion-first-list'
const PHASE = 'tarvion-faza-'

/** Leaves a mark of a phase of the start in the engine's timeline. */
export function start_phase(name: string): void {
  globalThis.performance?.mark?.(PHASE + name)
}

// This module is the entry's first import: its first line runs once the whole start script
// has arrived and been parsed, before any other module of it runs.
start_phase('skript')

/** The phases so far, in ms from the navigation start. */
export function start_phases(): Record<string, number> {
  const out: Record<string, number> = {}
  const perf = globalThis.performance
  if (!perf?.getEntriesByType) return out
  for (const m of perf.getEntriesByType('mark'))
    if (m.name.startsWith(PHASE)) out[m.name.slice(PHASE.length)] ??= Math.round(m.startTime)
  const doc = perf.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined
  if (doc?.responseEnd) out.dokument = Math.round(doc.responseEnd)
  for (const r of perf.getEntriesByType('resource') as PerformanceResourceTiming[]) {
    const kind = r.name.endsWith('.css') ? 'styl-prisiel' : r.name.endsWith('.js') && r.initiatorType === 'script' ? 'skript-prisiel' : ''
    if (kind && r.responseEnd && out[kind] === undefined) out[kind] = Math.round(r.responseEnd)
  }
  return out
}

let told = false

// Called with the number of rows in the document after each update of the list.
export function report_first_list(rows: number, report: (pageMs: number, phases: Record<string, number>) => Promise<unknown>): void {
  if (told || rows === 0) return
  told = true
  const inDocument = globalThis.performance?.now?.() ?? 0
  // The engine may lay out and paint the new rows before it runs the next animation frame, so
  // the frame's start is told beside the moment after that frame: what lies between the list in
  // the document and the frame is the first paint, the rest is the frame's own work.
  let frame: number | undefined
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => (frame = globalThis.performance?.now?.()))
  after_paint(() => {
    const now = globalThis.performance?.now?.() ?? 0
    globalThis.performance?.mark?.(FIRST_LIST_MARK)
    const phases: Record<string, number> = { ...start_phases(), 'zoznam-v-dokumente': Math.round(inDocument) }
    if (frame !== undefined) phases.snimka = Math.round(frame)
    phases.zoznam = Math.round(now)
    void report(Math.round(now), phases).catch(() => {})
  })
}

export function start_probe_reset_for_tests(): void {
  told = false
}
