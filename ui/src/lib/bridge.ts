/*
 * The front end's one way to the back end. Two transports carry the same calls and events:
 *
 * Native window (WebKitGTK): the shell registers the script-message handler "tarvion" with
 * reply. A call posts one JSON text
 *     {"cmd": NAME, "args": {...}}
 * with window.webkit.messageHandlers.tarvion.postMessage(text); the returned promise resolves
 * to the reply, the JSON text {"ok": VALUE} or {"error": TEXT, "kind": KIND, "text_id": ID} (a
 * FailedAnswer of types.ts): KIND one of the few kinds callers decide on, ID the row of the
 * back end's catalogue of sentences the text was made from. Events arrive by the shell
 * evaluating window.__tarvion_event(NAME, PAYLOAD) in the page, PAYLOAD being a JSON value.
 *
 * Browser mode (tarvion --serve): the page is opened as http://127.0.0.1:PORT/#token=TOKEN.
 * A call is POST /ipc with the header X-Tarvion-Token: TOKEN and the same JSON body; the answer
 * is the same. Events come from GET /events?token=TOKEN as Server-Sent
 * Events (event: NAME, data: PAYLOAD as JSON). The token travels in the query there only,
 * because EventSource cannot send headers.
 *
 * A call resolves with VALUE or rejects with a CallError holding TEXT (its message, shown
 * unchanged), KIND (what callers decide on) and ID (which sentence it is). Commands of the shell's plugins ("plugin:opener|open_url" …) use
 * the same path.
 */

import type { FailureKind } from './types'

export type EventHandler = (payload: unknown) => void

export interface Bridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>
  listen(name: string, handler: EventHandler): () => void
}

interface WebKitHandler {
  postMessage(message: string): Promise<unknown>
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, WebKitHandler | undefined> }
    __tarvion_event?: (name: string, payload: unknown) => void
  }
}

/**
 * A failed call: the back end's text, shown as it stands, and the kind beside it, which is what
 * callers decide on. It reads as its text wherever it is turned into one.
 */
export class CallError extends Error {
  readonly kind: string
  readonly text_id: string
  constructor(text: string, kind: string, text_id = '') {
    super(text)
    this.name = 'CallError'
    this.kind = kind
    this.text_id = text_id
  }
  override toString(): string {
    return this.message
  }
}

/** The sentence of a failed call where the back end gave no answer to read; its kind is the
 *  one of a peer that does not answer. */
export const NO_ANSWER = 'jadro_neodpovedalo'
const NO_ANSWER_KIND: FailureKind = 'nedostupne'

/**
 * The kind the back end answered beside a failed call's text, or '' for anything that is not
 * a failed call.
 */
export function error_kind(e: unknown): string {
  return e instanceof CallError ? e.kind : ''
}

/** The catalogue row a failed call's text was made from, or '' for anything that is not one. */
export function error_text_id(e: unknown): string {
  return e instanceof CallError ? e.text_id : ''
}

function rejection(obj: Record<string, unknown>): CallError {
  const text = typeof obj.error === 'string' ? obj.error : JSON.stringify(obj.error)
  const named = (v: unknown) => (typeof v === 'string' ? v : '')
  return new CallError(text, named(obj.kind), named(obj.text_id))
}

/** Reads a reply of either transport: {"ok": …} resolves, {"error": …} rejects with a CallError. */
export function read_reply(reply: unknown): unknown {
  let value = reply
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      throw new CallError('neplatná odpoveď jadra', NO_ANSWER_KIND, NO_ANSWER)
    }
  }
  if (value && typeof value === 'object') {
    const obj = value as Record<string, unknown>
    if ('error' in obj) throw rejection(obj)
    if ('ok' in obj) return obj.ok
  }
  throw new CallError('neplatná odpoveď jadra', NO_ANSWER_KIND, NO_ANSWER)
}

/** Every handler registered for an event name; both transports feed it. */
class Listeners {
  private map = new Map<string, Set<EventHandler>>()
  add(name: string, handler: EventHandler): boolean {
    let set = this.map.get(name)
    const fresh = !set
    if (!set) {
      set = new Set()
      this.map.set(name, set)
    }
    set.add(handler)
    return fresh
  }
  remove(name: string, handler: EventHandler): void {
    this.map.get(name)?.delete(handler)
  }
  emit(name: string, payload: unknown): void {
    for (const h of [...(this.map.get(name) ?? [])]) {
      try {
        h(payload)
      } catch (e) {
        console.error(e)
      }
    }
  }
}

export function webkit_bridge(handler: WebKitHandler, win: Window): Bridge {
  const listeners = new Listeners()
  win.__tarvion_event = (name, payload) => listeners.emit(name, payload)
  return {
    async invoke(cmd, args) {
      const reply = await handler.postMessage(JSON.stringify({ cmd, args }))
      return read_reply(reply)
    },
    listen(name, h) {
      listeners.add(name, h)
      return () => listeners.remove(name, h)
    },
  }
}

/** Token of the browser mode: from the fragment, kept for the tab so a reload still works. */
export function browser_token(loc: Location, session: Storage | null): string {
  const m = /(?:^#|&)token=([0-9A-Za-z]+)/.exec(loc.hash)
  if (m) {
    try {
      session?.setItem('tarvion.token', m[1])
    } catch {
      /* storage unavailable: the fragment is enough */
    }
    return m[1]
  }
  try {
    return session?.getItem('tarvion.token') ?? ''
  } catch {
    return ''
  }
}

export function http_bridge(token: string, fetcher: typeof fetch = fetch.bind(globalThis)): Bridge {
  const listeners = new Listeners()
  let source: EventSource | null = null
  const subscribed = new Set<string>()
  const subscribe = (name: string) => {
    if (typeof EventSource === 'undefined') return
    if (!source) source = new EventSource('/events?token=' + encodeURIComponent(token))
    if (subscribed.has(name)) return
    subscribed.add(name)
    source.addEventListener(name, (ev) => {
      let payload: unknown = null
      const data = (ev as MessageEvent).data
      try {
        payload = data === undefined || data === '' ? null : JSON.parse(data)
      } catch {
        payload = data
      }
      listeners.emit(name, payload)
    })
  }
  return {
    async invoke(cmd, args) {
      let res: Response
      try {
        res = await fetcher('/ipc', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Tarvion-Token': token },
          body: JSON.stringify({ cmd, args }),
        })
      } catch (e) {
        throw new CallError(e instanceof Error ? e.message : String(e), NO_ANSWER)
      }
      const text = await res.text()
      // The door refuses a request on its head (too large, no token) with a plain Slovak
      // text instead of the JSON envelope: that text is the error.
      if (!res.ok && !text.trimStart().startsWith('{')) throw new CallError(text || 'neplatná odpoveď jadra', NO_ANSWER)
      return read_reply(text)
    },
    listen(name, h) {
      listeners.add(name, h)
      subscribe(name)
      return () => listeners.remove(name, h)
    },
  }
}

let current: Bridge | null = null

/** The transport of this page, chosen once: ours in the WebKit window, else the browser mode. */
export function get_bridge(): Bridge {
  if (current) return current
  const handler = typeof window !== 'undefined' ? window.webkit?.messageHandlers?.tarvion : undefined
  if (handler && typeof handler.postMessage === 'function') {
    current = webkit_bridge(handler, window)
  } else {
    let session: Storage | null = null
    try {
      session = window.sessionStorage
    } catch {
      session = null
    }
    current = http_bridge(browser_token(window.location, session))
  }
  return current
}

/** Replaces the transport (tests, and the stand-in used before the shell is there). */
export function set_bridge(b: Bridge | null): void {
  current = b
}

export function listen(name: string, handler: EventHandler): () => void {
  return get_bridge().listen(name, handler)
}
