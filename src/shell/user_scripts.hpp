// Scripts the native window adds to its top page before the page's own scripts run. None of
// them opens a link: a page has one way out, its own link check (lib/link_guard.ts), which
// asks when a link looks deceptive and opens only the answer, through the opener.
//
// The command handler lives in a script world of its own (kBridgeWorld), which only the top
// frame's relay below enters: neither the page's scripts nor any frame of it can reach the
// handler itself. The engine puts the handler into that world in every frame, and a post
// from any of them reaches the shell with nothing that names the frame (WebKitGTK 2.50), so
// no script of a frame is ever added to that world. The page posts a call to its own window; the relay takes only a message
// whose source is the top window, hands it to the handler and posts the answer back. A frame
// that posts gets a refusal. The page's handle (kPageBridgeScript) keeps the shape of a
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
  window.addEventListener('message', (e) => {
    const d = e.data;
    if (!d || typeof d !== 'object' || d.tarvion !== 'call') return;
    e.stopImmediatePropagation();
    if (e.source !== window || e.origin !== window.location.origin) {
      try { e.source && e.source.postMessage({ tarvion: 'answer', id: d.id, text: refusal }, '*'); } catch (_) {}
      return;
    }
    const back = (text) => window.postMessage({ tarvion: 'answer', id: d.id, text }, '*');
    Promise.resolve(h.postMessage(d.body)).then(
      (text) => back(typeof text === 'string' ? text : JSON.stringify(text)),
      (err) => back(JSON.stringify({ error: String(err && err.message || err) })),
    );
  }, true);
})();)JS";

inline constexpr const char* kPageBridgeScript = R"JS((() => {
  if (window.top !== window) return;
  const pending = new Map();
  let next = 0;
  window.addEventListener('message', (e) => {
    const d = e.data;
    if (e.source !== window || !d || typeof d !== 'object' || d.tarvion !== 'answer') return;
    e.stopImmediatePropagation();
    const done = pending.get(d.id);
    if (!done) return;
    pending.delete(d.id);
    done(d.text);
  }, true);
  class TarvionHandler {
    postMessage(body) {
      return new Promise((resolve) => {
        const id = ++next;
        pending.set(id, resolve);
        window.postMessage({ tarvion: 'call', id, body }, '*');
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
