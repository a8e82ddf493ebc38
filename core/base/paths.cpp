/*
 * Finds the per-user data directory through GLib and makes the application's own folder in it.
 */
#include "base/paths.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>

namespace tarvion {

Result<std::filesystem::path> data_directory() {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return fail(filled_error(CoreErrorKind::Other, ErrorId::DataDirUnknown));
  std::filesystem::path dir = std::filesystem::path(base) / kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  // An error from making the parents is dropped above because mkdir then fails and reports it.
  // EEXIST also covers a plain file, hence the check below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_io_error(errno));
  if (!std::filesystem::is_directory(dir, ec)) return fail(filled_error(CoreErrorKind::Other, ErrorId::DataDirNotFolder));
  return dir;
}

}  // namespace tarvion
