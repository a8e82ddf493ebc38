// Scripts the native window adds to its top page before the page's own scripts run. None of
// them opens a link: a page has one way out, its own link check (lib/link_guard.ts), which
// asks when a link looks deceptive and opens only the answer, through the opener.
//
// The command handler lives in a script world of its own (kBridgeWorld), which only the top
// frame's relay below enters: neither the page's scripts nor any frame of it can reach the
// handler itself. The engine puts the handler into that world in every frame, and a post
// from any of them reaches the shell with nothing that names the frame (WebKitGTK 2.50), so
// no script of a frame is ever added to that world. The page dispatches a call as an event
// on its own window, which a frame of another origin cannot reach; the relay hands it to the
// handler and dispatches the answer back the same way. A frame that posts a call to the top
// window gets a refusal. The page's handle (kPageBridgeScript) keeps the shape of a
// script-message handler: postMessage(text) resolving to the answer's JSON text.
#pragma once

#include <string>

namespace tarvion::shell {

inline constexpr const char* kBridgeWorld = "tarvion-bridge";

// The answer to a call from a page or a frame that is not the program's own, as the dispatch
// writes a failure: the catalogue's row, its step included.
std::string foreign_page_answer();
// The relay below with that answer in place of its refusal's mark.
std::string bridge_relay_script();

inline constexpr const char* kRefusalMark = "TARVION_REFUSAL";
inline constexpr const char* kBridgeRelayTemplate = R"JS((() => {
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion;
  if (!h || window.top !== window) return;
  const refusal = TARVION_REFUSAL;
  // An event's listeners run before its dispatch returns: the call leaves for the shell while
  // the page's script that made it still runs, and its answer reaches the page the moment it
  // comes, neither of them queued behind the page's other tasks as a posted message is. Only a
  // script that reaches this window itself can dispatch an event on it: a frame of another
  // origin can only post to it.
  window.addEventListener('tarvion-call', (e) => {
    const d = e.detail;
    if (typeof d !== 'string') return;
    e.stopImmediatePropagation();
    const at = d.indexOf(' ');
    const answer = 'tarvion-answer-' + d.slice(0, at);
    const back = (text) => window.dispatchEvent(new CustomEvent(answer, { detail: text }));
    Promise.resolve(h.postMessage(d.slice(at + 1))).then(
      (text) => back(typeof text === 'string' ? text : JSON.stringify(text)),
      (err) => back(JSON.stringify({ error: String(err && err.message || err) })),
    );
  }, true);
  // A frame can only post to this window, and a posted call is never the page's own: refused.
  window.addEventListener('message', (e) => {
    const d = e.data;
    if (!d || typeof d !== 'object' || d.tarvion !== 'call') return;
    e.stopImmediatePropagation();
    try { e.source && e.source.postMessage({ tarvion: 'answer', id: d.id, text: refusal }, '*'); } catch (_) {}
  }, true);
})();)JS";

inline constexpr const char* kPageBridgeScript = R"JS((() => {
  if (window.top !== window) return;
  let next = 0;
  class TarvionHandler {
    postMessage(body) {
      return new Promise((resolve) => {
        const id = ++next;
        window.addEventListener('tarvion-answer-' + id, (e) => resolve(e.detail), { once: true, capture: true });
        const text = typeof body === 'string' ? body : JSON.stringify(body);
        window.dispatchEvent(new CustomEvent('tarvion-call', { detail: id + ' ' + text }));
      });
    }
  }
  const handlers = Object.freeze({ tarvion: new TarvionHandler() });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: handlers }), configurable: true });
})();)JS";

// The page's standard notification interface, backed by the desktop's notifications.
inline constexpr const char* kNotificationScript = R"JS((() => {
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion;
  if (!h) return;
  class TarvionNotification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body ? String(options.body) : '';
      h.postMessage({ cmd: 'plugin:notification|notify', args: { title: this.title, body: this.body } });
    }
    close() {}
    static get permission() { return 'granted'; }
    static requestPermission(cb) { if (cb) cb('granted'); return Promise.resolve('granted'); }
  }
  Object.defineProperty(window, 'Notification', { value: TarvionNotification, configurable: true, writable: true });
})();)JS";

}  // namespace tarvion::shell
