#include "guard/content_signals_json.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

// Signals read back as they were written; ones that would not are not given a text, and
// a text that is not a stored form reads as nothing.
TEST(ContentSignalsJson, ReadsBackWhatItWrites) {
  const ContentSignals cases[] = {
      {},
      {true, false, "", true, false},
      {false, true, "www.banka.sk", false, true},
      {true, true, "prihlásenie.sk \"\\\n", true, true},
  };
  for (const ContentSignals& c : cases) {
    auto text = content_signals_text(c);
    ASSERT_TRUE(text) << c.misleading_host;
    EXPECT_EQ(content_signals_from_text(*text), c) << *text;
  }
  EXPECT_FALSE(content_signals_text(ContentSignals{false, false, "zl\xff", false, false}));
  for (const char* bad : {"", "{}", "[true]", "{\"shortener\":1}", "nie"})
    EXPECT_FALSE(content_signals_from_text(bad)) << bad;
}

}  // namespace
}  // namespace tarvion
