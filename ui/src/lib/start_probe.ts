// The start probe: the first message list the page paints is reported to the back end once,
// so that a benchmark can time the way from starting the program to a list on the screen. The
// same moment is left as a performance mark, which a browser's own timeline can read. The report
// carries the page's own time of it, from its navigation start, so that the benchmark can tell
// the page's share from the process's and the engine's start before it.

import { after_paint } from './after_paint'

export const FIRST_LIST_MARK = 'tarvion-first-list'

let told = false

// Called with the number of rows in the document after each update of the list.
export function report_first_list(rows: number, report: (pageMs: number) => Promise<unknown>): void {
  if (told || rows === 0) return
  told = true
  after_paint(() => {
    const now = globalThis.performance?.now?.() ?? 0
    globalThis.performance?.mark?.(FIRST_LIST_MARK)
    void report(Math.round(now)).catch(() => {})
  })
}

export function start_probe_reset_for_tests(): void {
  told = false
}
