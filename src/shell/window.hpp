// The native window: one GtkWindow "main" with one WebKitWebView showing the embedded
// front end through the tarvion:// scheme. Commands arrive through the script-message
// handler "tarvion" (with reply), kept in a script world that only the top frame's relay
// enters, and only from pages of that scheme; events are evaluated in the view on the main
// thread.
#pragma once

#include <functional>
#include <string>

struct _WebKitWebView;

namespace tarvion::app {
class App;
}

namespace tarvion::shell {

inline constexpr const char* kScheme = "tarvion";
inline constexpr const char* kStartUri = "tarvion://localhost/";

struct WindowOptions {
  // Run in the top frame at document start, before the front end (test tools only).
  std::string page_script;
  // Run in every frame below the top one at document start (test tools only).
  std::string frame_script;
  // The mail views served without their policy, as if it had failed (test tools only).
  bool bare_mail_views = false;
  // Called once with the window's view before its page loads (test tools only).
  std::function<void(_WebKitWebView*)> on_view;
};

// Runs setup once the window exists, then the event loop until the window closes.
// Returns the process's exit code (0, or 101 when start-up failed).
int run_window(app::App& app, const WindowOptions& options = {});

}  // namespace tarvion::shell
