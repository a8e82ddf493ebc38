// Whether the machine has a GPU the web view could composite with: a DRM render node
// (renderD*) under /dev/dri. Without one, WebKit's accelerated compositing runs on a
// software GL that costs the web process about as much memory again as the page.
#pragma once

#include <filesystem>

namespace tarvion::shell {

bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace tarvion::shell
