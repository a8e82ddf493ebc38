// Scripts the native window adds to every page before the page's own scripts run.
#pragma once

namespace tarvion::shell {

// Link clicks that would leave the page for another window (target "_blank" without
// Meta or Alt, or any left click with Ctrl or Shift) on a web, mail or telephone link
// go to the system's default program instead.
inline constexpr const char* kOpenerScript = R"JS((() => {
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvion;
  if (!h) return;
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!a) return;
    const blank = a.target === '_blank' && !e.metaKey && !e.altKey;
    if (!blank && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(a.href, document.baseURI); } catch (_) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    h.postMessage({ cmd: 'plugin:opener|open_url', args: { url: url.href } });
  }, true);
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
