// Desktop notifications through libnotify. Permission counts as granted: the desktop
// has no per-program prompt. When no notification service answers, the call fails
// quietly and the page goes on.
#include <libnotify/notify.h>

#include <mutex>

#include "app.hpp"
#include "shell/plugins.hpp"

namespace tarvion::shell {

namespace {

bool notify_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = notify_init("Tarvion"); });
  return ok;
}

std::string text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Answer notify(Invocation& inv) {
  const Json* options = inv.args.raw("options");
  Json fields = options && options->is_object() ? *options : Json::object();
  if (fields.empty()) {
    auto title = inv.args.required<std::string>("title");
    if (!title) return std::unexpected(title.error());
    auto body = inv.args.optional<std::string>("body");
    if (!body) return std::unexpected(body.error());
    fields["title"] = *title;
    fields["body"] = body->value_or("");
  }
  if (!notify_ready()) return Json(nullptr);
  std::string title = text_member(fields, "title"), body = text_member(fields, "body");
  NotifyNotification* n = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
  GError* err = nullptr;
  notify_notification_show(n, &err);
  if (err) g_error_free(err);
  g_object_unref(n);
  return Json(nullptr);
}

}  // namespace

void register_notification(app::CommandTable& t) {
  t.add("plugin:notification|is_permission_granted", Run::Sync, [](Invocation&) -> Answer { return true; });
  t.add("plugin:notification|request_permission", Run::Sync, [](Invocation&) -> Answer { return "granted"; });
  // libnotify waits on the session bus; keep that off the main thread.
  t.add("plugin:notification|notify", Run::Async, notify);
}

}  // namespace tarvion::shell
