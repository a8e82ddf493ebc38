// The frame a received message is shown in. Its document comes from the program's mail view
// (src/shell/mail_view.cpp), one path per remote-content state, and the engine enforces that
// path's policy for every fetch the message could make: nothing from the network while remote
// content is blocked, then https: images only, plain http: only after the second step. The
// policy allows no script of the message (no element, handler or javascript: URL runs) and no
// form. The back end's cleaner and the neutraliser stay in front of it as depth: a gap in either
// loads nothing.
// The frame has an opaque origin (sandboxed without allow-same-origin), in a browser and in the
// native window alike: nothing in it can reach the page, its storage, its token or the commands,
// whatever ran there. Its one script, admitted by the view's policy by hash (the "/relay" form
// of the path), puts into it what the page sends and tells the page what the user does there
// by link number (lib/relayed_view.ts); the page keeps its own copy of the message and decides
// every link from it. A frame sharing the page's origin also made Chromium end the whole
// browser when a link or a selection was dragged out of it. WebKitGTK runs the view's script
// and its listeners as a browser does, so the native window needs nothing of the shell for
// the user's input in the frame.
import { MAIL_VIEW_CSS, count_held_back, defuse_dark_scheme, neutralize_mail_html, type RemoteState } from './neutralize'

export type { RemoteState }

export function remote_state(images: boolean, http: boolean): RemoteState {
  return !images ? 'none' : http ? 'http' : 'https'
}

export const mail_view_src = (state: RemoteState): string => `/mail-view/${state}/relay`

/** The mail frame's sandbox: an opaque origin with the view's own script. */
export const MAIL_FRAME_SANDBOX = 'allow-scripts'

/**
 * Test door only: a script run before the front end (a browser test's init script, the native
 * window's probe) may set this to show messages unfiltered, so that a test proves the engine's
 * wall on its own. The shipped program never runs such a script: its policy allows only its own.
 */
export function filters_bypassed(): boolean {
  return (globalThis as { __TARVION_TEST_UNFILTERED__?: unknown }).__TARVION_TEST_UNFILTERED__ === true
}

function unfiltered(html: string, target: Document): DocumentFragment {
  const parsed = new DOMParser().parseFromString('<!doctype html><html><head></head><body>' + html + '</body></html>', 'text/html')
  const frag = target.createDocumentFragment()
  for (const n of [...parsed.head.childNodes, ...parsed.body.childNodes]) frag.appendChild(target.importNode(n, true))
  return frag
}

// WebKitGTK lays out a run with no break opportunity far slower than words: a megabyte held the
// window for seconds, eight for many. A run longer than any line (LONG_RUN characters) gets a
// <wbr> every RUN_STEP characters; what the user reads, selects and copies stays the same, and
// no message without such a run is touched.
const LONG_RUN = 2048
const RUN_STEP = 64
const LONG_RUN_RE = new RegExp(`\\S{${LONG_RUN},}`, 'g')
// Text whose pieces are not laid out as lines of the message.
const NOT_LINES = new Set(['style', 'script', 'textarea', 'title', 'noscript', 'template', 'option'])

// A break there would split what the reader sees as one character: a surrogate pair, a letter
// and its marks, a sequence joined by a zero-width joiner.
const CHARACTER_GOES_ON = /^[\p{M}\u200c\u200d\udc00-\udfff]/u
// Scripts the engine breaks between characters by itself (Chinese and Japanese ideographs and
// kana, Hangul, the South-East Asian scripts by dictionary): their runs are lines already, and a
// <wbr> there could break where the language's own rules do not, before a closing mark.
const BREAKS_BY_ITSELF = /[\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Hangul}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}]/u
const inside_character = (data: string, at: number): boolean =>
  CHARACTER_GOES_ON.test(data.slice(at, at + 1)) || data.charCodeAt(at - 1) === 0x200d

function break_long_runs(root: DocumentFragment): void {
  const doc = root.ownerDocument
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT)
  const long: Text[] = []
  for (let n = walker.nextNode() as Text | null; n; n = walker.nextNode() as Text | null) {
    const parent = n.parentElement
    if (n.data.length < LONG_RUN || (parent && NOT_LINES.has(parent.localName))) continue
    LONG_RUN_RE.lastIndex = 0
    if (LONG_RUN_RE.test(n.data)) long.push(n)
  }
  for (const text of long) {
    const data = text.data
    const out = doc.createDocumentFragment()
    let from = 0
    LONG_RUN_RE.lastIndex = 0
    for (let m = LONG_RUN_RE.exec(data); m; m = LONG_RUN_RE.exec(data)) {
      if (BREAKS_BY_ITSELF.test(m[0])) continue
      const end = m.index + m[0].length
      for (let at = m.index + RUN_STEP; at < end; at += RUN_STEP) {
        while (at < end && inside_character(data, at)) at++
        if (at >= end) break
        out.append(data.slice(from, at), doc.createElement('wbr'))
        from = at
      }
    }
    out.append(data.slice(from))
    text.replaceWith(out)
  }
}

/** Puts the view's style and the neutralised message into the view's document; the count of what was held back. */
export function fill_mail_view(doc: Document, html: string, state: RemoteState): number {
  const style = doc.createElement('style')
  style.textContent = MAIL_VIEW_CSS
  let blocked = 0
  let nodes: DocumentFragment
  if (filters_bypassed()) {
    // The reader still offers what it would: the count comes from the filter, the nodes do not.
    blocked = count_held_back(html, state, doc.baseURI)
    nodes = unfiltered(html, doc)
  } else {
    const r = neutralize_mail_html(defuse_dark_scheme(html), state, doc)
    nodes = r.uzly
    blocked = r.blokovane
  }
  // An HTML parser hands a long text over in pieces (WebKit's in 64 KiB nodes), and WebKitGTK
  // breaks one word that runs over several nodes in time that grows with the square of its
  // length: a 1 MB line held the window for seconds. Joined, it is laid out as one node.
  nodes.normalize()
  break_long_runs(nodes)
  doc.head.querySelectorAll('style[data-tarvion]').forEach((s) => s.remove())
  style.setAttribute('data-tarvion', '')
  doc.head.appendChild(style)
  doc.body.replaceChildren(nodes)
  return blocked
}

// A message whose own style ties its height to the frame's would grow it without end.
const MAX_HEIGHT = 60000

/** The frame's height for a document `h` pixels tall. */
export const frame_height = (h: number): number => Math.min(MAX_HEIGHT, Math.ceil(h))
