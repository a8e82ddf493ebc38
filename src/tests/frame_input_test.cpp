#include "shell/frame_input.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace tarvion::shell {
namespace {

TEST(FrameInput, KeysByTheirDomNames) {
  const std::pair<unsigned, std::optional<std::string>> cases[] = {
      {GDK_KEY_Escape, "Escape"},
      {GDK_KEY_Return, "Enter"},
      {GDK_KEY_KP_Enter, "Enter"},
      {GDK_KEY_ISO_Left_Tab, "Tab"},
      {GDK_KEY_Down, "ArrowDown"},
      {GDK_KEY_BackSpace, "Backspace"},
      {GDK_KEY_j, "j"},
      {GDK_KEY_R, "R"},
      {GDK_KEY_numbersign, "#"},
      {GDK_KEY_exclam, "!"},
      {GDK_KEY_space, " "},
      {GDK_KEY_scaron, "š"},
      {GDK_KEY_Control_L, std::nullopt},
      {GDK_KEY_Shift_L, std::nullopt},
      {GDK_KEY_F5, std::nullopt},
  };
  for (const auto& [keyval, key] : cases) EXPECT_EQ(dom_key(keyval), key) << keyval;
}

TEST(FrameInput, OnlyAFragmentOfTheTopPageMovesWithin) {
  const char* top = "tarvion://localhost/posta#x";
  EXPECT_TRUE(moves_within(top, "tarvion://localhost/posta#hore"));
  EXPECT_FALSE(moves_within(top, "tarvion://localhost/posta"));
  EXPECT_FALSE(moves_within(top, "tarvion://localhost/mail-view/none#hore"));
  EXPECT_FALSE(moves_within(top, "https://zly.example/#hore"));
  EXPECT_FALSE(moves_within(nullptr, "tarvion://localhost/posta#hore"));
}

}  // namespace
}  // namespace tarvion::shell
