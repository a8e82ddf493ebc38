// "Nothing more is fetched" as an event rather than a time: every request the page's context
// started has ended, every frame's document has loaded, and two frames have been painted since
// (a paint lays out what a load added, and layout is what starts backgrounds, fonts and the
// like). A request the page starts is reported to Playwright before the answer of a script
// evaluated after it, so once this resolves, whatever the page was going to ask for has been
// asked and answered (or refused).
import { until } from './harness.mjs'

const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
const frames_loaded = () => [...document.querySelectorAll('iframe')].every((f) => f.contentDocument?.readyState !== 'loading')

/** Watches `page`'s requests from now on; `quiet()` resolves once the page is at rest. */
export function watch_requests(page) {
  const pending = new Set()
  const context = page.context()
  // The program's event stream stays open for the page's life; it is no load.
  context.on('request', (r) => r.resourceType() !== 'eventsource' && pending.add(r))
  const done = (r) => pending.delete(r)
  context.on('requestfinished', done)
  context.on('requestfailed', done)
  return {
    pending: () => [...pending].map((r) => r.url()),
    async quiet() {
      for (;;) {
        await until(() => pending.size === 0)
        if (pending.size) throw new Error('still loading: ' + [...pending].map((r) => r.url()).join(' '))
        await page.waitForFunction(frames_loaded)
        await page.evaluate(painted)
        if (pending.size === 0) return
      }
    },
  }
}
