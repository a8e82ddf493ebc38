#include "base/sk_count.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

// 21 and 22 take the many form in Slovak, unlike in its neighbours.
TEST(SkCount, FormsAtEachEdge) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0 správ"}, {1, "1 správa"}, {2, "2 správy"}, {4, "4 správy"},
      {5, "5 správ"}, {21, "21 správ"}, {22, "22 správ"}, {25, "25 správ"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(sk_count(n, "správa", "správy", "správ"), want) << n;
}

}  // namespace
}  // namespace tarvion
