#pragma once
// Closing the native window first asks the page whether it may go: a page holding unsent text
// asks the user, who may keep the window open. Then the page sends what it still holds back (an
// action waiting for its undo time) before the process ends: the close is held until the page
// answers or a short grace time runs out.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tarvion::shell {

// The page's question: a function that resolves false when the user keeps the window. It has no
// grace time, since it may wait for the user; without the hook the window may go.
inline constexpr const char* kPageMayCloseScript =
    "if (typeof window.__tarvionMayClose === 'function') return (await window.__tarvionMayClose()) !== false; return true;";
// The page's hook: a function that sends pending work and resolves when it has been answered.
inline constexpr const char* kPageFlushScript =
    "if (typeof window.__tarvionFlush === 'function') await window.__tarvionFlush(); return true;";
inline constexpr guint kCloseGraceMs = 2000;

void install_close_flush(GtkWidget* window, WebKitWebView* view);

}  // namespace tarvion::shell
