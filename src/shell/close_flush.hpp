#pragma once
// Closing the native window lets the page send what it still holds back (an action waiting
// for its undo time) before the process ends: the close is held until the page answers or
// a short grace time runs out.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tarvion::shell {

// The page's hook: a function that sends pending work and resolves when it has been answered.
inline constexpr const char* kPageFlushScript =
    "if (typeof window.__tarvionFlush === 'function') await window.__tarvionFlush(); return true;";
inline constexpr guint kCloseGraceMs = 2000;

void install_close_flush(GtkWidget* window, WebKitWebView* view);

}  // namespace tarvion::shell
