#include "shell/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app.hpp"
#include "main_thread.hpp"
#include "setup.hpp"
#include "shell/assets.hpp"
#include "shell/close_flush.hpp"
#include "shell/font_stacks.hpp"
#include "shell/frame_input.hpp"
#include "shell/mail_view.hpp"
#include "shell/plugins.hpp"
#include "shell/render_node.hpp"
#include "shell/served_assets.hpp"
#include "shell/session_bus.hpp"
#include "shell/user_scripts.hpp"
#include "shell/web_window.hpp"

namespace tarvion::shell {

namespace {

// The window's IPC needs no HTTP origin; the policy still names the loopback address.
constexpr const char* kNativeIpcOrigin = "http://127.0.0.1";

class NativeWindow : public WebWindow {
 public:
  NativeWindow(GtkWidget* window, WebKitWebView* view) : window_(window), view_(view) {
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  ~NativeWindow() override {
    if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }

  Status evaluate_script(const std::string& script) override {
    if (!view_) return fail(CoreErrorKind::Other, "okno už nie je otvorené");
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
  }
  void set_title(const std::string& title) override {
    if (window_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  }
  void start_dragging() override {
    if (!window_) return;
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
  }
  void close() override {
    if (window_) gtk_window_close(GTK_WINDOW(window_));
  }

  WebKitWebView* view() const { return view_; }

 private:
  GtkWidget* window_;
  WebKitWebView* view_;
};

void fit_style_sheet_fonts(std::string_view mime, std::string& body) {
  if (mime == "text/css") body = fit_font_stacks(body, engine_family);
}

struct Shell {
  app::App& app;
  std::shared_ptr<NativeWindow> window;
  ServedAssets assets{embedded_files(), fit_style_sheet_fonts};
  // Test seam: close the window once a call of this name ("*": any) was answered.
  std::string close_after;
  // Test seam: the mail views without their policy (WindowOptions::bare_mail_views).
  bool bare_mail_views = false;
  int exit_code = 0;
};

// The entry page and the files it names, decompressed (the style sheets fitted to the
// machine's fonts) while GTK starts and the web process launches, not when the page asks.
void prepare_start_files(ServedAssets& assets) {
  const ServedAsset* entry = assets.get("/");
  if (!entry) return;
  for (const auto& f : embedded_files()) {
    std::string_view path = std::string_view(f.path).substr(1);
    if (entry->body.find(path) != std::string::npos) (void)assets.get(f.path);
  }
}

bool is_own_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && std::string_view(uri).starts_with("tarvion:");
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A custom scheme's answer is not decoded by the engine: always the file itself.
  PageAnswer a = answer_page(shell->assets, path ? path : "/", kNativeIpcOrigin, std::nullopt);
  if (shell->bare_mail_views && mail_view(path ? path : "/"))
    std::erase_if(a.headers, [](const auto& h) { return h.first == "Content-Security-Policy"; });
  // The bytes are static or kept by the shell's assets for the process's life: no copy.
  GBytes* bytes = g_bytes_new_static(a.body.data(), a.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(a.body.size()));
  g_object_unref(stream);
  g_bytes_unref(bytes);
  if (a.status != 200) webkit_uri_scheme_response_set_status(response, static_cast<guint>(a.status), "Not Found");
  webkit_uri_scheme_response_set_content_type(response, a.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header set replaces the response's own headers, so it names the type too.
  soup_message_headers_append(headers, "Content-Type", a.content_type.c_str());
  for (const auto& [name, value] : a.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";
  // The program has one window, and a page has one way out: its link check, which asks when
  // a link looks deceptive and opens the answer through the opener. A request for another
  // window (a Ctrl- or Shift-click, a middle click, a target or window.open) opens nothing
  // by itself, nor does a mail frame's link, whose activation reaches that check through the
  // frame's own script (frame_input.hpp), whatever its address.
  if (stops_link(view, action, uri) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (uri.starts_with("tarvion:") || uri == "about:blank" || uri == "about:srcdoc") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The reply of one script message; answered once, released in any case.
struct ReplyHandle {
  ReplyHandle(WebKitScriptMessageReply* r, JSCValue* v)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(v)))) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~ReplyHandle() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  void send(const std::string& text) {
    JSCValue* v = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto handle = std::make_shared<ReplyHandle>(reply, value);
  WebKitWebView* view = shell->window->view();
  if (!view || !is_own_page(view)) {
    handle->send(foreign_page_answer());
    return TRUE;
  }
  // The page posts the envelope as an object, or as its JSON text.
  char* json = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  auto envelope = app::read_envelope(json ? json : "");
  g_free(json);
  if (!envelope) {
    handle->send(app::answer_text(std::unexpected(envelope.error())));
    return TRUE;
  }
  bool close_after =
      shell->close_after == "*" || (!shell->close_after.empty() && envelope->first == shell->close_after);
  app::Call call{envelope->first, std::move(envelope->second), shell->window, nullptr,
                 [handle, shell, close_after](std::string& text) {
                   handle->send(text);
                   if (close_after) app::post_to_main([shell] { shell->window->close(); });
                 }};
  app::dispatch(shell->app, std::move(call));
  return TRUE;
}

WebKitWebContext* make_context(const std::filesystem::path& data_dir, Shell* shell) {
  std::string data = (data_dir / "webview").string(), cache = (data_dir / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(ctx, TRUE);
  webkit_web_context_register_uri_scheme(ctx, kScheme, serve_asset, shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  return ctx;
}

void add_script(WebKitUserContentManager* ucm, const char* source, const char* world,
                WebKitUserContentInjectedFrames frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME) {
  WebKitUserScript* s =
      world ? webkit_user_script_new_for_world(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, s);
  webkit_user_script_unref(s);
}

// The handler answers only the relay of its own world (user_scripts.hpp); the page's scripts
// run in the order added, the page's handle first.
WebKitUserContentManager* make_content_manager(Shell* shell, const WindowOptions& options) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  const std::string relay = bridge_relay_script();
  add_script(ucm, relay.c_str(), kBridgeWorld);
  add_script(ucm, kPageBridgeScript, nullptr);
  add_script(ucm, kNotificationScript, nullptr);
  if (!options.page_script.empty()) add_script(ucm, options.page_script.c_str(), nullptr);
  if (!options.frame_script.empty())
    add_script(ucm, options.frame_script.c_str(), nullptr, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  g_signal_connect(ucm, "script-message-with-reply-received::tarvion", G_CALLBACK(on_message), shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "tarvion", kBridgeWorld);
  return ucm;
}

}  // namespace

int run_window(app::App& app, const WindowOptions& options) {
  auto* shell = new Shell{.app = app, .bare_mail_views = options.bare_mail_views};  // lives as long as the process
  (void)app.pool.submit([shell] { prepare_start_files(shell->assets); });
  forget_dead_session_bus();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Tarvion sa nespustil: displej sa nedá otvoriť\n");
    return 101;
  }
  auto data_dir = app::resolve_data_directory();
  if (const char* c = std::getenv("TARVION_TEST_CLOSE_AFTER_COMMAND")) shell->close_after = c;

  const auto& wc = app.config.window;
  WebKitWebContext* ctx = make_context(data_dir, shell);
  WebKitUserContentManager* ucm = make_content_manager(shell, options);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  connect_frame_input(view);
  if (options.on_view) options.on_view(view);
  // Without a GPU, compositing would run on software GL: it roughly doubles the web
  // process (some 100 MB) for nothing a mail page needs.
  if (!has_render_node())
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, wc.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The window gives the view the focus before the page is in it: unnamed, a screen reader
  // hears that first stop as a bare "filler".
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(view)), wc.title.c_str());
  gulong on_destroy =
      g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  shell->window = std::make_shared<NativeWindow>(window, view);
  install_close_flush(window, view);
  gtk_widget_show_all(window);

  app.quit = [shell](int code) {
    shell->exit_code = code;
    gtk_main_quit();
  };
  app.events.add_sink([shell](const std::string& name, const std::string& payload) {
    std::string script = app::event_script(name, payload);
    app::post_to_main([shell, script = std::move(script)] { (void)shell->window->evaluate_script(script); });
  });

  // The web process starts (some 150 ms) while setup opens the store. Its page requests and
  // commands reach this thread only after setup has returned.
  webkit_web_view_load_uri(view, kStartUri);
  if (auto st = app::setup_app(app, data_dir); !st) {
    std::fprintf(stderr, "%s\n", st.error().c_str());
    g_signal_handler_disconnect(window, on_destroy);
    gtk_widget_destroy(window);
    while (gtk_events_pending()) gtk_main_iteration();
    return 101;
  }
  gtk_main();
  g_object_unref(ucm);
  g_object_unref(ctx);
  return shell->exit_code;
}

}  // namespace tarvion::shell
