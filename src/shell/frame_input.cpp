#include "shell/frame_input.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "events.hpp"

namespace tarvion::shell {

namespace {

void send(WebKitWebView* view, const char* name, const app::Json& payload) {
  std::string script = app::event_script(name, app::json_text(payload));
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Sent once the view has passed on the input being handled to the page, so that the page's
// answer (a question over the frame, say) comes after that input, never under it: the
// question would take the release of the click that raised it.
void send_after(WebKitWebView* view, const char* name, app::Json payload) {
  struct Later {
    WebKitWebView* view;
    const char* name;
    app::Json payload;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer d) -> gboolean {
        auto* l = static_cast<Later*>(d);
        send(l->view, l->name, l->payload);
        return G_SOURCE_REMOVE;
      },
      new Later{WEBKIT_WEB_VIEW(g_object_ref(view)), name, std::move(payload)},
      +[](gpointer d) {
        auto* l = static_cast<Later*>(d);
        g_object_unref(l->view);
        delete l;
      });
}

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

struct Pointer {
  std::string href;                 // the link under the pointer, as the page was last told; empty: none
  double press_x = 0, press_y = 0;  // where the button went down, in the page's pixels
  guint pressed = 0;                // that button; 0: none
  guint32 key_time = 0;             // the key last handed over (an unhandled key comes by once more)
  guint key = 0;
};

// A point of the view in the page's own pixels.
std::pair<double, double> page_point(WebKitWebView* view, double x, double y) {
  double zoom = webkit_web_view_get_zoom_level(view);
  if (zoom <= 0) zoom = 1;
  return {x / zoom, y / zoom};
}

void on_mouse_target(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer data) {
  auto* last = static_cast<Pointer*>(data);
  const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  std::string now = uri ? uri : "";
  if (now == last->href) return;
  last->href = now;
  send(view, kFrameHoverEvent, {{"href", now.empty() ? app::Json(nullptr) : app::Json(now)}});
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu*, GdkEvent* e, WebKitHitTestResult* hit, gpointer) {
  if (!webkit_hit_test_result_context_is_link(hit)) return FALSE;
  // The engine's menu would open, save or copy the link past the check: the page's sheet
  // instead, of the link the engine's own hit test names. A menu asked for from the keyboard
  // (the menu key, Shift+F10) comes with no point: the engine names the focused link then.
  const char* uri = webkit_hit_test_result_get_link_uri(hit);
  bool by_key = !e || !gdk_event_get_coords(e, nullptr, nullptr);
  send(view, kFrameMenuEvent, {{"href", uri ? uri : ""}, {"focus", by_key}});
  return TRUE;
}

// A primary or middle click: the engine's own navigation of a frame's link goes nowhere (the
// page's frame-src refuses it, stops_link too), so the page is told where the button went
// down and up, and takes the link found at both points. Where it looks is read afresh from
// the page, never from the last link under the pointer, which a dialog shown over the frame
// in the meantime leaves stale.
gboolean on_button(GtkWidget* widget, GdkEventButton* e, gpointer data) {
  auto* p = static_cast<Pointer*>(data);
  if (e->button != 1 && e->button != 2) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  auto [x, y] = page_point(view, e->x, e->y);
  if (e->type == GDK_BUTTON_PRESS) {
    p->pressed = e->button;
    p->press_x = x;
    p->press_y = y;
  }
  if (e->type != GDK_BUTTON_RELEASE) return FALSE;
  if (p->pressed == e->button)
    send_after(view, kFrameLinkEvent, {{"x", x}, {"y", y}, {"from_x", p->press_x}, {"from_y", p->press_y}});
  p->pressed = 0;
  return FALSE;
}

gboolean on_key(GtkWidget* widget, GdkEventKey* e, gpointer data) {
  auto* p = static_cast<Pointer*>(data);
  auto key = dom_key(e->keyval);
  if (!key) return FALSE;
  // A key the page did not take is given to the widget once more: the page heard of it already.
  if (e->time != 0 && e->time == p->key_time && e->keyval == p->key) return FALSE;
  p->key_time = e->time;
  p->key = e->keyval;
  // Told before the view passes the key on, so that the page reads the focus the key found
  // (Enter's link) before the key itself moves anything; a question it raises takes no key's
  // click in its first moments.
  send(WEBKIT_WEB_VIEW(widget), kFrameKeyEvent,
       {{"key", *key},
        {"altKey", (e->state & GDK_MOD1_MASK) != 0},
        {"ctrlKey", (e->state & GDK_CONTROL_MASK) != 0},
        {"metaKey", (e->state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0},
        {"shiftKey", (e->state & GDK_SHIFT_MASK) != 0},
        {"repeat", false}});
  return FALSE;  // the view still handles it as ever
}

}  // namespace

std::optional<std::string> dom_key(unsigned keyval) {
  struct Named {
    unsigned keyval;
    const char* key;
  };
  static constexpr Named kNamed[] = {
      {GDK_KEY_Escape, "Escape"},
      {GDK_KEY_Return, "Enter"},
      {GDK_KEY_KP_Enter, "Enter"},
      {GDK_KEY_ISO_Enter, "Enter"},
      {GDK_KEY_Tab, "Tab"},
      {GDK_KEY_ISO_Left_Tab, "Tab"},
      {GDK_KEY_BackSpace, "Backspace"},
      {GDK_KEY_Delete, "Delete"},
      {GDK_KEY_KP_Delete, "Delete"},
      {GDK_KEY_Up, "ArrowUp"},
      {GDK_KEY_KP_Up, "ArrowUp"},
      {GDK_KEY_Down, "ArrowDown"},
      {GDK_KEY_KP_Down, "ArrowDown"},
      {GDK_KEY_Left, "ArrowLeft"},
      {GDK_KEY_KP_Left, "ArrowLeft"},
      {GDK_KEY_Right, "ArrowRight"},
      {GDK_KEY_KP_Right, "ArrowRight"},
      {GDK_KEY_Page_Up, "PageUp"},
      {GDK_KEY_Page_Down, "PageDown"},
      {GDK_KEY_Home, "Home"},
      {GDK_KEY_End, "End"},
  };
  for (const auto& n : kNamed)
    if (n.keyval == keyval) return n.key;
  gunichar c = gdk_keyval_to_unicode(keyval);
  if (c < 0x20 || c == 0x7f || !g_unichar_isprint(c)) return std::nullopt;
  char utf8[8] = {};
  int n = g_unichar_to_utf8(c, utf8);
  return std::string(utf8, static_cast<size_t>(n));
}

bool moves_within(const char* view_uri, const std::string& uri) {
  return view_uri && uri.find('#') != std::string::npos && without_fragment(uri) == without_fragment(view_uri);
}

bool stops_link(WebKitWebView* view, WebKitNavigationAction* action, const std::string& uri) {
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         !moves_within(webkit_web_view_get_uri(view), uri);
}

void connect_frame_input(WebKitWebView* view) {
  auto* p = new Pointer{};
  g_signal_connect_data(
      view, "mouse-target-changed", G_CALLBACK(on_mouse_target), p,
      +[](gpointer d, GClosure*) { delete static_cast<Pointer*>(d); }, GConnectFlags{});
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), p);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), p);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), p);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace tarvion::shell
