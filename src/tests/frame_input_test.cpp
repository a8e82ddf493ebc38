/*
 * Checks that a navigation counts as staying within the top page when just the fragment differs.
 */
#include "shell/frame_input.hpp"

#include <gtest/gtest.h>

namespace tarvion::shell {
namespace {

TEST(FrameInput, OnlyAFragmentOfTheTopPageMovesWithin) {
  const char* top = "tarvion://localhost/posta#x";
  EXPECT_TRUE(moves_within(top, "tarvion://localhost/posta#hore"));
  // The page matches, but a target without a fragment is still refused.
  EXPECT_FALSE(moves_within(top, "tarvion://localhost/posta"));
  EXPECT_FALSE(moves_within(top, "tarvion://localhost/mail-view/none#hore"));
  EXPECT_FALSE(moves_within(top, "https://zly.example/#hore"));
  // A null top address matches nothing, even with a fragment.
  EXPECT_FALSE(moves_within(nullptr, "tarvion://localhost/posta#hore"));
}

}  // namespace
}  // namespace tarvion::shell
