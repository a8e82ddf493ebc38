#include "shell/close_flush.hpp"

#include <cstring>

namespace tarvion::shell {

namespace {

// One close in progress: the first of the page's answer and the grace timer destroys the window.
struct Closing {
  GtkWidget* window = nullptr;
  guint timer = 0;
  bool done = false;
  bool started = false;
};

void finish(Closing* c) {
  if (c->done) return;
  c->done = true;
  if (c->timer) g_source_remove(c->timer);
  c->timer = 0;
  if (c->window) gtk_widget_destroy(c->window);
}

void flush_and_finish(Closing* c, WebKitWebView* view) {
  c->timer = g_timeout_add(kCloseGraceMs, +[](gpointer d) -> gboolean {
    auto* cc = static_cast<Closing*>(d);
    cc->timer = 0;
    finish(cc);
    return G_SOURCE_REMOVE;
  }, c);
  webkit_web_view_call_async_javascript_function(
      view, kPageFlushScript, static_cast<gssize>(std::strlen(kPageFlushScript)), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer d) {
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (v) g_object_unref(v);
        if (error) g_error_free(error);
        // Let the answers of the commands the page just sent reach the page before it goes.
        g_idle_add(+[](gpointer dd) -> gboolean {
          finish(static_cast<Closing*>(dd));
          return G_SOURCE_REMOVE;
        }, d);
      },
      c);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* c = static_cast<Closing*>(data);
  if (c->done) return FALSE;
  if (c->started) return TRUE;  // a second close request while the page is still answering
  c->started = true;
  auto* view = WEBKIT_WEB_VIEW(g_object_get_data(G_OBJECT(c->window), "tarvion-view"));
  if (!view) return FALSE;
  webkit_web_view_call_async_javascript_function(
      view, kPageMayCloseScript, static_cast<gssize>(std::strlen(kPageMayCloseScript)), nullptr, nullptr, nullptr,
      nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer d) {
        auto* cc = static_cast<Closing*>(d);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A page that cannot answer (gone, failing) does not keep the window.
        bool may = !v || error || !jsc_value_is_boolean(v) || jsc_value_to_boolean(v);
        if (v) g_object_unref(v);
        if (error) g_error_free(error);
        if (cc->done) return;
        if (!may) {
          cc->started = false;  // the user kept the window: the next close asks again
          return;
        }
        flush_and_finish(cc, WEBKIT_WEB_VIEW(source));
      },
      c);
  return TRUE;
}

}  // namespace

void install_close_flush(GtkWidget* window, WebKitWebView* view) {
  // Lives as long as the process: the page's answer or the timer may still arrive after the
  // window is gone, and they only find it done.
  auto* c = new Closing{window};
  g_object_set_data(G_OBJECT(window), "tarvion-view", view);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), c);
}

}  // namespace tarvion::shell
