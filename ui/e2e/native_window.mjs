// The native window in the browser tests: the program's own GTK window and WebKitGTK view under
// a virtual X server, opened by tarvion-webkit-probe (built beside tarvion), which runs one
// script in the page before the front end. The script answers the front end's commands from
// the stand-in table in the page itself, drives the page, and ends the program through the
// real command "plugin:process|exit"; the exit code is its verdict. Everything else (the
// tarvion:// scheme, the program's content security policy, the navigation policy) is the
// window as users get it.
import { spawn, execFileSync } from 'node:child_process'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { stand_in_commands } from './stand_in_commands.mjs'
import { program_version } from './program_csp.mjs'

/** Why the native window cannot be driven here, or '' when it can. */
export function native_window_missing() {
  if (!process.env.TARVION_BIN) return 'needs TARVION_BIN (the built program)'
  if (!existsSync(probe_path())) return 'tarvion-webkit-probe is not built'
  try {
    execFileSync('sh', ['-c', 'command -v xvfb-run'], { stdio: 'ignore' })
  } catch {
    return 'xvfb-run is missing'
  }
  return ''
}

const probe_path = () => process.env.TARVION_WEBKIT_PROBE || join(dirname(process.env.TARVION_BIN ?? ''), 'tarvion-webkit-probe')

/**
 * The page script: the stand-in's answers for `data` in place of the back end (the commands of
 * `passthrough` still reach the program's own), then `driver(tools, helpers)`; its promise's
 * end closes the window with exit code 0, or 3 after a failure (reported to `report`, an image
 * host, as /report/failed). `tools.calls` lists every command the front end called. `driver`
 * and the functions of `helpers` cross into the page as their source text (the page's policy
 * forbids eval), so they use nothing from outside themselves.
 */
export function native_page_script(data, report, driver, helpers = {}, passthrough = []) {
  const prelude = (data, make_commands, report, passthrough) => {
    const commands = make_commands(data)
    const calls = []
    const handler = window.webkit.messageHandlers.tarvion
    const proto = Object.getPrototypeOf(handler)
    const real = proto.postMessage
    proto.postMessage = function (text) {
      const { cmd, args } = JSON.parse(text)
      calls.push(cmd)
      if (passthrough.includes(cmd)) return real.call(handler, text)
      const fn = commands[cmd]
      try {
        const ok = fn ? fn(args ?? {}) : undefined
        return Promise.resolve(JSON.stringify(fn ? { ok: ok ?? null } : { error: `Command ${cmd} not found` }))
      } catch (e) {
        return Promise.resolve(JSON.stringify({ error: String(e) }))
      }
    }
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
    // When the page's own policy refused to let one of its frames navigate (a view's refresh).
    const refused = []
    document.addEventListener('securitypolicyviolation', () => refused.push(Date.now()), true)
    const tools = {
      calls,
      sleep,
      /** Waits for find() to give something, up to ms (a guard: a busy machine is slow). */
      until: async (find, ms = 90000) => {
        for (const end = Date.now() + ms; Date.now() < end; ) {
          const x = await find()
          if (x) return x
          await sleep(100)
        }
        throw new Error('nenašlo sa: ' + find)
      },
      button: (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.includes(text)),
      /** Two frames painted: the handlers of what came before have run and its layout is done. */
      painted: () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
      /**
       * The page at rest: every frame's document loaded (its images, sheets and fonts with it),
       * a view's own refresh tried where the view holds one and may run it (the page's policy
       * refused it since the view began), and two frames painted since, so that what layout starts has been asked
       * for. A beacon sent after it comes after them.
       */
      rest: async () => {
        const frames = () => [...document.querySelectorAll('iframe')].filter((f) => f.id !== 'tarvion-test-beacon')
        await tools.until(() => frames().every((f) => {
          const d = f.contentDocument
          if (!d) return true
          const began = d.defaultView.performance.timeOrigin
          // A frame sandboxed without scripts never refreshes itself.
          const still = f.hasAttribute('sandbox') && !f.sandbox.contains('allow-scripts')
          return d.readyState === 'complete' && (still || !d.querySelector('meta[http-equiv="refresh" i]') || refused.some((t) => t >= began))
        }))
        await tools.painted()
      },
      /**
       * Asks the image host for PATH as an image; resolves true when it answered one, false when
       * it refused (a host that answers what the test outside heard, say). The window's own page
       * may load no network image, so the question goes as an image of a mail view that allows
       * plain http.
       */
      ask: (path) =>
        new Promise((done) => {
          const send = (doc) => {
            const img = doc.createElement('img')
            img.onload = () => (img.remove(), done(true))
            img.onerror = () => (img.remove(), done(false))
            img.src = report + path
            doc.body.appendChild(img)
          }
          let frame = document.getElementById('tarvion-test-beacon')
          if (frame?.dataset.ready) return send(frame.contentDocument)
          if (!frame) {
            frame = document.createElement('iframe')
            frame.id = 'tarvion-test-beacon'
            frame.style.cssText = 'position:fixed;width:1px;height:1px;left:-10px;top:-10px;border:0'
            frame.src = '/mail-view/http'
            document.body.appendChild(frame)
          }
          frame.addEventListener('load', () => {
            frame.dataset.ready = '1'
            send(frame.contentDocument)
          }, { once: true })
        }),
      /** Sends d to the image host as /report/NAME?d=JSON. */
      beacon: (name, d) => tools.ask(`/report/${name}?d=${encodeURIComponent(JSON.stringify(d))}`).then(() => {}),
      /**
       * Real input through the X server, as a user gives it (the probe's door): STEPS of
       * ["move", x, y], ["click", x, y, button, "ctrl shift alt"], ["key", name, modifiers],
       * in the page's coordinates; resolves once they are sent.
       */
      input: (steps) =>
        new Promise((done) => {
          const id = Math.random()
          const back = (e) => {
            if (e.source !== window || e.data?.tarvion_input_done !== id) return
            window.removeEventListener('message', back)
            done()
          }
          window.addEventListener('message', back)
          window.postMessage({ tarvion_input: steps, id }, '*')
        }),
      /** The page's coordinates of the middle of `el`, an element of the frame `frame` (or of the page). */
      middle: (el, frame = null) => {
        const r = el.getBoundingClientRect()
        const f = frame ? frame.getBoundingClientRect() : { left: 0, top: 0 }
        return [Math.round(f.left + r.left + r.width / 2), Math.round(f.top + r.top + r.height / 2)]
      },
      /**
       * Asks the mail view in `frame` (a frame of another origin, read through FRAME_PROBE) for
       * OPS, each [name, ...args] of the probe's; resolves to their answers, or null when the
       * view does not answer within a while.
       */
      frame: (frame, ops) =>
        new Promise((done) => {
          const id = Math.random()
          const back = (e) => {
            if (e.source !== frame.contentWindow || e.data?.tarvion_frame_answer !== id) return
            window.removeEventListener('message', back)
            done(e.data.answer)
          }
          window.addEventListener('message', back)
          frame.contentWindow?.postMessage({ tarvion_frame_ask: { id, ops } }, '*')
          setTimeout(() => (window.removeEventListener('message', back), done(null)), 5000)
        }),
      /** The page's coordinates of the middle of the element `selector` names in the view in `frame`. */
      frame_middle: async (frame, selector) => {
        const [r] = (await tools.frame(frame, [['rect', selector]])) ?? [null]
        if (!r) throw new Error('v rámci chýba ' + selector)
        const f = frame.getBoundingClientRect()
        return [Math.round(f.left + frame.clientLeft + r.left + r.width / 2), Math.round(f.top + frame.clientTop + r.top + r.height / 2)]
      },
      exit: (code) => real.call(handler, JSON.stringify({ cmd: 'plugin:process|exit', args: { code } })),
    }
    return tools
  }
  return `(() => {
  const tools = (${prelude})(${JSON.stringify({ version: program_version(), ...data })}, ${stand_in_commands}, ${JSON.stringify(report)}, ${JSON.stringify(passthrough)});
  const helpers = {${Object.entries(helpers).map(([k, f]) => `${JSON.stringify(k)}: ${f}`).join(', ')}};
  const driver = ${driver};
  window.addEventListener('DOMContentLoaded', () => {
    Promise.resolve(driver(tools, helpers)).then(
      () => tools.exit(0),
      (e) => tools.beacon('failed', String(e) + ' ' + String(e && e.stack)).then(() => tools.exit(3)),
    );
  });
})();`
}

/**
 * The test's eyes in a mail view, whose origin is not the page's: a script of every frame (the
 * `frames` of run_in_native_window) that answers the page's tools.frame with what the view's
 * document holds. It runs in the views alone, never in the test's beacon. `extra` adds ops,
 * functions that cross as their source text (so they use nothing from outside themselves).
 */
export const frame_probe = (extra = {}) => `(() => {
  if (window.top === window || !location.pathname.startsWith('/mail-view/')) return;
  try {
    if (window.frameElement) return;
  } catch (_) { /* another origin: a mail view */ }
  const marks = new WeakMap();
  let next = 0;
  const el = (selector) => document.querySelector(selector);
  const ops = {
    has: (selector) => !!el(selector),
    rect: (selector) => {
      const r = el(selector) && el(selector).getBoundingClientRect();
      return r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
    },
    active: () => (document.activeElement && document.activeElement.id) || null,
    height: () => document.documentElement.scrollHeight,
    href: (selector) => el(selector).href,
    // The text the style sheet generates around the element's spans.
    generated: (selector) => [...el(selector).querySelectorAll('span')]
      .map((s) => [getComputedStyle(s, '::before').content, getComputedStyle(s, '::after').content].join(' ')).join(' '),
    // Whether the view's first image has loaded.
    image: () => !!document.images[0] && document.images[0].complete && document.images[0].naturalWidth > 0,
    url: () => location.href,
    // The same element answers the same mark: a view filled anew answers another.
    mark: (selector) => {
      const e = el(selector);
      if (!e) return null;
      if (!marks.has(e)) marks.set(e, ++next);
      return marks.get(e);
    },
    ${Object.entries(extra).map(([k, f]) => `${JSON.stringify(k)}: ${f}`).join(', ')}
  };
  addEventListener('message', (e) => {
    const q = e.data && e.data.tarvion_frame_ask;
    if (e.source !== parent || !q || !Array.isArray(q.ops)) return;
    const answer = q.ops.map(([op, ...args]) => {
      try {
        return ops[op](...args);
      } catch (_) {
        return null;
      }
    });
    parent.postMessage({ tarvion_frame_answer: q.id, answer }, '*');
  });
})();`

export const FRAME_PROBE = frame_probe()

/**
 * The desktop's opener of web links in `dir`: every http(s) address the program hands to the
 * desktop is written as a line of `dir`/opened. Its environment for the probe.
 */
function recording_opener(dir) {
  const apps = join(dir, 'data', 'applications')
  mkdirSync(apps, { recursive: true })
  mkdirSync(join(dir, 'config'), { recursive: true })
  const record = join(dir, 'record.sh')
  writeFileSync(record, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(dir, 'opened')}'\n`)
  chmodSync(record, 0o755)
  writeFileSync(
    join(apps, 'tarvion-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Tarvion test opener\nExec=${record} %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
  )
  const list = '[Default Applications]\nx-scheme-handler/http=tarvion-test-opener.desktop\nx-scheme-handler/https=tarvion-test-opener.desktop\n'
  writeFileSync(join(apps, 'mimeapps.list'), list)
  writeFileSync(join(dir, 'config', 'mimeapps.list'), list)
  return { XDG_CONFIG_HOME: join(dir, 'config') }
}

/**
 * Runs the probe with `script` in a fresh data folder (with the variables of `env` added, and
 * `frames`, when given, run in every frame of the page below the top one);
 * resolves to its exit code and stderr, and with `opener` (the last address the page opens)
 * also to `opened`: the web addresses handed to the desktop, in order.
 */
export async function run_in_native_window(script, timeout_s = 400, { opener = false, env = {}, frames = '' } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'tarvion-e2e-native-'))
  const file = join(dir, 'page.js')
  writeFileSync(file, script)
  const args = [file]
  if (frames) {
    args.push(join(dir, 'frames.js'))
    writeFileSync(args[1], frames)
  }
  const extra = opener ? recording_opener(dir) : {}
  // xvfb-run -a counts up from -n; a start number of its own keeps parallel runs apart.
  const display = String(100 + (process.pid % 800))
  const child = spawn('timeout', [String(timeout_s), 'xvfb-run', '-a', '-n', display, probe_path(), ...args], {
    env: { ...process.env, ...env, XDG_DATA_HOME: join(dir, 'data'), XDG_CACHE_HOME: join(dir, 'cache'), ...extra },
    stdio: ['ignore', 'ignore', 'pipe'],
  })
  let stderr = ''
  child.stderr.on('data', (c) => (stderr += c))
  const code = await new Promise((r) => child.on('exit', (c) => r(c)))
  const read_opened = () => (existsSync(join(dir, 'opened')) ? readFileSync(join(dir, 'opened'), 'utf8').split('\n').filter(Boolean) : [])
  // The desktop starts its opener on its own time: the page's last opening (`opener`, the
  // address it opens through the link check) is waited for, so everything before it is in.
  for (let t = 0; opener && code === 0 && t < 150 && !read_opened().includes(opener); t++) await new Promise((r) => setTimeout(r, 100))
  const opened = opener ? read_opened() : []
  // The engine's helper processes can outlive the probe by a moment and still write into
  // the folder while it goes (ENOTEMPTY): removal is tried again for them.
  rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  return { code, stderr, opened }
}
