/*
 * Fills the application's plugin command table and holds the desktop helpers the opener builds on.
 * A launch goes through GIO, and launch_failure turns its error into a CoreError.
 */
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
  // GLib returns null when no such directory is configured; the string stays GLib's and is not
  // freed.
  if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); d && *d) return d;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

CoreError launch_failure(const GError* err) {
  if (!err) return kinded_error(CoreErrorKind::Other, ErrorId::OpenFailed);
  // GIO codes have meaning only within their domain, so both are compared; other errors keep this
  // general id.
  ErrorId id = ErrorId::OpenFailed;
  // GIO answers "not supported" when no installed program declares the type (or scheme).
  if (err->domain == G_IO_ERROR && err->code == G_IO_ERROR_NOT_SUPPORTED)
    id = ErrorId::NoProgramForType;
  else if (err->domain == G_IO_ERROR && err->code == G_IO_ERROR_NOT_FOUND)
    id = ErrorId::FileNotFound;
  return kinded_error(CoreErrorKind::Other, id, err->message ? err->message : "");
}

Status open_with_default_program(const std::string& uri) {
  GError* err = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) return {};
  // Reads the error's message, so it must run before the error is freed.
  CoreError e = launch_failure(err);
  if (err) g_error_free(err);
  return fail(std::move(e));
}

}  // namespace tarvion::shell
