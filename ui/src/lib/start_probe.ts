// The start probe: the first message list the page paints is reported to the back end once,
// so that a benchmark can time the way from starting the program to a list on the screen. The
// same moment is left as a performance mark, which a browser's own timeline can read.

import { after_paint } from './after_paint'

export const FIRST_LIST_MARK = 'tarvion-first-list'

let told = false

// Called with the number of rows in the document after each update of the list.
export function report_first_list(rows: number, report: () => Promise<unknown>): void {
  if (told || rows === 0) return
  told = true
  after_paint(() => {
    globalThis.performance?.mark?.(FIRST_LIST_MARK)
    void report().catch(() => {})
  })
}

export function start_probe_reset_for_tests(): void {
  told = false
}
