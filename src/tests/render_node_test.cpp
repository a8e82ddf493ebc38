/*
 * Checks has_render_node against a made-up device folder: an entry such as renderD128 makes it
 * true, while an empty folder, a lone card0 or a folder that does not exist makes it false.
 */
#include "shell/render_node.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.hpp"

namespace tarvion::shell {
namespace {

TEST(RenderNode, OnlyARenderNodeCountsAsAGpu) {
  struct Case {
    const char* what;
    std::vector<const char*> entries;
    bool gpu;
  };
  const Case cases[] = {
      {"no DRM devices", {}, false},
      {"a display card without a render node", {"card0"}, false},
      {"a render node", {"card0", "renderD128"}, true},
  };
  for (const auto& c : cases) {
    // A new folder per case, so no entry carries over.
    testing::TempDir dir("dri");
    for (const char* e : c.entries) std::ofstream(dir / e) << "";
    EXPECT_EQ(has_render_node(dir.path()), c.gpu) << c.what;
  }
  EXPECT_FALSE(has_render_node("/nonexistent/dri"));
}

}  // namespace
}  // namespace tarvion::shell
