// The pieces of the endpoint requests that need no platform: paths with encoded query
// values, the reading of a revocation's reply, and the reader's text without the prefix.
#include <gtest/gtest.h>

#include "kabrix/kabrix_kalendar_api.hpp"
#include "kabrix/kabrix_parovanie_api.hpp"
#include "kabrix/kabrix_path.hpp"
#include "kabrix/kabrix_posta_api.hpp"
#include "kabrix/kabrix_zariadenia_api.hpp"

namespace tarvion {
namespace {

// Only characters that would end or alter a query value are escaped: "&", "#", "%", "+", quotes,
// angle brackets, the space and non-ASCII bytes. "/", "?" and "=" stay as they are, since they do
// no harm inside a value. In "50%+" the percent sign becomes %25 and the plus %2B.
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

// The rows cover both checks: a list, null or bare string is no object, and the string "true" or
// the number 1 is no boolean. Further members beside "toto" do not matter.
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

// The pairing and a device's removal name no platform in their texts: a reply of Kabrix that
// did not come whole is the time-out's row there, with the same words; every other error stays.
TEST(KabrixDevices, ACutReplyLosesOnlyKabrixsName) {
  const std::string words = "Operation timed out after 20000 milliseconds with 12 bytes received";
  const CoreError plain = without_reply_prefix(kinded_error(CoreErrorKind::Other, ErrorId::KabrixReplyCut, words));
  EXPECT_EQ(plain.id, ErrorId::TimedOut);
  EXPECT_EQ(plain.text, error_kind_text(ErrorId::TimedOut, words));
  const CoreError others[] = {
      filled_error(CoreErrorKind::Other, ErrorId::KabrixStatus, {"500"}, "boom"),
      kinded_error(CoreErrorKind::Other, ErrorId::KabrixUnreachable, "Couldn't connect to server"),
      other_error("odpoveď Kabrixa: y"),
  };
  // The change hangs on the error's id, not on its wording: even a text that begins with "odpoveď
  // Kabrixa" passes through untouched when it is not the cut reply's row.
  for (const CoreError& e : others) {
    EXPECT_EQ(without_reply_prefix(e).text, e.text);
    EXPECT_EQ(without_reply_prefix(e).id, e.id);
  }
}

// The label is escaped, but the search text first loses "&", "#" and "?": "a&b #c?+%" is sent as
// "ab%20c%2B%25", and "#&?" leaves an empty q. The ws list is joined by commas and left out when
// it is empty.
TEST(KabrixPaths, ThreadsItemsAndAttachmentOwnership) {
  EXPECT_EQ(kabrix_threads_path({}, 12, "inbox", "", 60), "/api/tarvion/posta?ucet=12&label=inbox&limit=60&q=");
  EXPECT_EQ(kabrix_threads_path({3, 17}, 12, "inbox", "", 60),
            "/api/tarvion/posta?ucet=12&label=inbox&limit=60&q=&ws=3,17");
  EXPECT_EQ(kabrix_threads_path({}, -1, "in&x=1", "a&b #c?+%", 0),
            "/api/tarvion/posta?ucet=-1&label=in%26x=1&limit=0&q=ab%20c%2B%25");
  EXPECT_EQ(kabrix_threads_path({}, 1, "i", "#&?", 1), "/api/tarvion/posta?ucet=1&label=i&limit=1&q=");

  // The partner is added only when it is positive, so 0 and -1 give the same path, while the
  // item's own id is written even when negative.
  EXPECT_EQ(kabrix_item_path("task", 42, 0), "/api/tarvion/polozka?typ=task&id=42");
  EXPECT_EQ(kabrix_item_path("task", 42, 7), "/api/tarvion/polozka?typ=task&id=42&partner=7");
  EXPECT_EQ(kabrix_item_path("task", 42, -1), "/api/tarvion/polozka?typ=task&id=42");
  EXPECT_EQ(kabrix_item_path("ticket", -3, 0), "/api/tarvion/polozka?typ=ticket&id=-3");

  const std::string b = "https://k.test";
  struct Case {
    std::string url;
    bool under;
  } cases[] = {{b + "/", true},          {b + "/p/1.pdf", true},   {b, false},
               {b + "x/p", false},       {b + ":8443/p", false},   {"https://K.test/p", false},
               {"http://k.test/p", false}, {" " + b + "/p", false}};
  for (const auto& c : cases) EXPECT_EQ(kabrix_url_under_base(b, c.url), c.under) << c.url;
}

}  // namespace
}  // namespace tarvion
