// The native window: one GtkWindow "main" with one WebKitWebView showing the embedded
// front end through the tarvion:// scheme. Commands arrive through the script-message
// handler "tarvion" (with reply), only from pages of that scheme; events are evaluated
// in the view on the main thread.
#pragma once

namespace tarvion::app {
class App;
}

namespace tarvion::shell {

inline constexpr const char* kScheme = "tarvion";
inline constexpr const char* kStartUri = "tarvion://localhost/";

// Runs setup once the window exists, then the event loop until the window closes.
// Returns the process's exit code (0, or 101 when start-up failed).
int run_window(app::App& app);

}  // namespace tarvion::shell
