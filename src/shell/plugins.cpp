#include "shell/plugins.hpp"

#include <gio/gio.h>
#include <glib.h>

#include "app.hpp"
#include "shell/updater.hpp"

namespace tarvion::shell {

void register_plugins(app::App& app) {
  register_opener(app.plugins);
  register_process(app.plugins);
  register_notification(app.plugins);
  register_updater(app.plugins);
  register_window_commands(app.plugins);
}

std::filesystem::path downloads_directory() {
  if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); d && *d) return d;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::string launch_failure_text(const GError* err) {
  if (!err) return "program sa nepodarilo spustiť";
  std::string said = err->message ? err->message : "";
  std::string head = "program sa nepodarilo spustiť";
  // GIO answers "not supported" when no installed program declares the type (or scheme).
  if (err->domain == G_IO_ERROR && err->code == G_IO_ERROR_NOT_SUPPORTED)
    head = "v systéme nie je nainštalovaný program, ktorý tento typ súboru otvára";
  else if (err->domain == G_IO_ERROR && err->code == G_IO_ERROR_NOT_FOUND)
    head = "súbor sa nenašiel";
  return said.empty() ? head : head + " (" + said + ")";
}

Status open_with_default_program(const std::string& uri) {
  GError* err = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) return {};
  std::string text = launch_failure_text(err);
  if (err) g_error_free(err);
  return fail(CoreErrorKind::Other, text);
}

}  // namespace tarvion::shell
