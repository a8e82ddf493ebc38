// Scripts the native window adds to every page before the page's own scripts run. None of
// them opens a link: a page has one way out, its own link check (lib/link_guard.ts), which
// asks when a link looks deceptive and opens only the answer, through the opener.
#pragma once

namespace tarvion::shell {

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
