/*
 * Sorts link clicks that leave the top document from fragment jumps inside it, and suppresses the
 * engine's menu over links; no state is kept between calls.
 */
#include "shell/frame_input.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace tarvion::shell {

namespace {

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

// Returning TRUE suppresses the menu, so it still opens away from links.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // The engine's menu would open, save or copy the link past the check.
  return webkit_hit_test_result_context_is_link(hit);
}

}  // namespace

bool moves_within(const char* view_uri, const std::string& uri) {
  // With the view at p#a, p#b passes but plain p does not, since that would load the page again; a
  // null view address never matches.
  return view_uri && uri.find('#') != std::string::npos && without_fragment(uri) == without_fragment(view_uri);
}

bool stops_link(WebKitWebView* view, WebKitNavigationAction* action, const std::string& uri) {
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         !moves_within(webkit_web_view_get_uri(view), uri);
}

void connect_frame_input(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace tarvion::shell
