// The pieces of the endpoint requests that need no platform: paths with encoded query
// values, the reading of a revocation's reply, and the reader's text without the prefix.
#include <gtest/gtest.h>

#include "kabrix/kabrix_parovanie_api.hpp"
#include "kabrix/kabrix_path.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"

namespace tarvion {
namespace {

TEST(KabrixPath, QueryValuesArriveAsGiven) {
  struct Case {
    std::string value, sent;
  } cases[] = {
      {"1", "1"},
      {"a b", "a%20b"},
      {"x&ws=1#y", "x%26ws=1%23y"},
      {"50%+", "50%25%2B"},
      {"\"<'>\"", "%22%3C%27%3E%22"},
      {"čaj", "%C4%8Daj"},
      {"a/b?c=d", "a/b?c=d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kabrix_query_value(c.value), c.sent) << c.value;
  }
  EXPECT_EQ(kabrix_api_path("ja"), "/api/tarvion/ja");
  EXPECT_EQ(kabrix_api_path("ucty", {{"prehlad", "1"}}), "/api/tarvion/ucty?prehlad=1");
  EXPECT_EQ(kabrix_api_path("posta", {{"q", "a b"}, {"label", "&"}}), "/api/tarvion/posta?q=a%20b&label=%26");
}

TEST(KabrixDevices, OnlyTotoTrueNamesThisDevice) {
  struct Case {
    const char* reply;
    bool mine;
  } cases[] = {
      {R"({"toto":true})", true},       {R"({"toto":true,"ok":1})", true}, {R"({"toto":false})", false},
      {R"({"toto":"true"})", false},    {R"({"toto":1})", false},          {R"({})", false},
      {"[]", false},                    {"null", false},                   {R"("toto")", false},
  };
  for (const auto& c : cases) {
    auto v = json::parse_value(c.reply);
    ASSERT_TRUE(v) << c.reply;
    EXPECT_EQ(reply_names_this_device(*v), c.mine) << c.reply;
  }
}

TEST(KabrixDevices, ReaderTextLosesOnlyTheReplyPrefix) {
  EXPECT_EQ(without_reply_prefix(other_error("odpoveď Kabrixa: Failed to read JSON: x")).text, "Failed to read JSON: x");
  EXPECT_EQ(without_reply_prefix(other_error("Kabrix 500: odpoveď Kabrixa: x")).text, "Kabrix 500: odpoveď Kabrixa: x");
}

}  // namespace
}  // namespace tarvion
