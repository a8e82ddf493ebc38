// The start probe: the first message list the page paints is reported to the back end once,
// so that a benchmark can time the way from starting the program to a list on the screen.

let told = false

// Called with the number of rows in the document after each update of the list. A timer
// set in a frame callback runs once that frame has been painted.
export function report_first_list(rows: number, report: () => Promise<unknown>): void {
  if (told || rows === 0) return
  told = true
  requestAnimationFrame(() => setTimeout(() => void report().catch(() => {}), 0))
}

export function start_probe_reset_for_tests(): void {
  told = false
}
