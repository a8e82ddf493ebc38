// tarvion-webkit-probe SCRIPT.js [FRAMES.js]: the native window exactly as `tarvion` opens it,
// with one script run in its page before the front end (and optionally one in every frame of
// the page). Browser tests use it to drive the real window in WebKitGTK; the shipped program
// has no such door. With TARVION_PROBE_BARE_MAIL_VIEWS=1 the mail views come without their
// policy, so a test can prove what the engine holds on its own.
//
// The page can also ask for real input (window.postMessage({tarvion_input: STEPS, id})): the
// pointer moved, buttons pressed and keys typed through the X server as a user would, answered
// by {tarvion_input_done: id} once they are sent. STEPS is a list of
//   ["move", x, y] | ["click", x, y, button, modifiers] | ["key", keyname, modifiers]
//   | ["press", x, y, button] | ["release", x, y, button]
// in the page's own coordinates; modifiers is a text naming "ctrl", "shift" and "alt". A press
// and a release apart, with moves between, are a drag.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "run.hpp"

namespace {

std::optional<std::string> read_script(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tarvion-webkit-probe: súbor %s sa nedá čítať\n", path);
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kInputWorld = "tarvion-probe-input";

// In a world of its own, so that the page's replacement of window.webkit leaves it alone.
constexpr const char* kInputRelay = R"JS((() => {
  if (window.top !== window) return;
  const h = window.webkit.messageHandlers.tarvion_input;
  window.addEventListener('message', (e) => {
    const d = e.data;
    if (e.source !== window || !d || typeof d !== 'object' || !Array.isArray(d.tarvion_input)) return;
    Promise.resolve(h.postMessage(JSON.stringify(d.tarvion_input))).then(() => window.postMessage({ tarvion_input_done: d.id }, '*'));
  });
})();)JS";

constexpr unsigned long kHeldMs = 80;

// The modifier keys a step names, held (down) or let go.
void modifiers(Display* x, const std::string& names, bool down) {
  const std::pair<const char*, KeySym> keys[] = {{"ctrl", XK_Control_L}, {"shift", XK_Shift_L}, {"alt", XK_Alt_L}};
  for (const auto& [name, sym] : keys)
    if (names.find(name) != std::string::npos) XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), down, CurrentTime);
}

// Through the XTEST extension: the server takes the steps as a device's own input, so
// pointer crossings, focus and modifiers all follow as they do for a user.
void run_steps(WebKitWebView* view, const nlohmann::json& steps) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  if (!window) return;
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  auto move = [&](const nlohmann::json& s) {
    XTestFakeMotionEvent(x, -1, ox + s[1].get<int>(), oy + s[2].get<int>(), CurrentTime);
  };
  for (const auto& s : steps) {
    if (!s.is_array() || s.empty() || !s[0].is_string()) continue;
    std::string what = s[0];
    if (what == "move" && s.size() >= 3) {
      move(s);
    } else if ((what == "press" || what == "release") && s.size() >= 4) {
      move(s);
      XTestFakeButtonEvent(x, s[3].get<unsigned>(), what == "press", CurrentTime);
    } else if (what == "click" && s.size() >= 5) {
      std::string mods = s[4];
      unsigned button = s[3];
      move(s);
      modifiers(x, mods, true);
      // Let go a moment later, as a hand does: the view has passed the press on by then.
      XTestFakeButtonEvent(x, button, True, CurrentTime);
      XTestFakeButtonEvent(x, button, False, kHeldMs);
      modifiers(x, mods, false);
    } else if (what == "key" && s.size() >= 3) {
      std::string mods = s[2];
      KeyCode code = XKeysymToKeycode(x, XStringToKeysym(s[1].get<std::string>().c_str()));
      if (!code) continue;
      modifiers(x, mods, true);
      XTestFakeKeyEvent(x, code, True, CurrentTime);
      XTestFakeKeyEvent(x, code, False, kHeldMs);
      modifiers(x, mods, false);
    }
  }
  XSync(x, False);
}

gboolean on_input(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  char* text = jsc_value_to_string(value);
  auto steps = nlohmann::json::parse(text ? text : "", nullptr, false);
  g_free(text);
  if (steps.is_array()) run_steps(static_cast<WebKitWebView*>(data), steps);
  JSCValue* done = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, done);
  g_object_unref(done);
  return TRUE;
}

void add_input_door(WebKitWebView* view) {
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* s =
      webkit_user_script_new_for_world(kInputRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kInputWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, s);
  webkit_user_script_unref(s);
  g_signal_connect(ucm, "script-message-with-reply-received::tarvion_input", G_CALLBACK(on_input), view);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tarvion_input", kInputWorld);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "použitie: tarvion-webkit-probe SKRIPT.js [RÁMCE.js]\n");
    return 2;
  }
  tarvion::app::Options options;
  auto page = read_script(argv[1]);
  if (!page) return 2;
  options.window.page_script = std::move(*page);
  if (argc == 3) {
    auto frames = read_script(argv[2]);
    if (!frames) return 2;
    options.window.frame_script = std::move(*frames);
  }
  const char* bare = std::getenv("TARVION_PROBE_BARE_MAIL_VIEWS");
  options.window.bare_mail_views = bare && std::string(bare) == "1";
  options.window.on_view = [](WebKitWebView* view) { add_input_door(view); };
  return tarvion::app::run(options);
}
