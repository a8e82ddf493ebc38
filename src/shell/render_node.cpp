/*
 * Scans a directory for a name starting with "renderD"; a directory that cannot be opened counts
 * as having none.
 */
#include "shell/render_node.hpp"

#include <system_error>

namespace tarvion::shell {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace tarvion::shell
