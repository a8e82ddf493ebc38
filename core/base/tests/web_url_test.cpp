/*
 * Checks the URL reader against a JSON table of inputs with their expected href and host, then the
 * scheme lookup and the Unicode form of hosts against cases written here.
 */
#include "base/web_url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarvion {
namespace {

// The table is the engines' own reading: the front end's tests run it against the URL
// parser of the browser's runtime.
TEST(WebUrl, ReadsEveryCaseAsTheEnginesDo) {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/base/tests/data/web_url_cases.json");
  ASSERT_TRUE(in) << "the case table is missing";
  std::stringstream text;
  text << in.rdbuf();
  const auto cases = nlohmann::json::parse(text.str());
  // A table that parsed but was nearly empty would let the loop pass with little or nothing
  // tested.
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) {
    const std::string input = c["in"];
    std::optional<WebUrl> read = read_web_url(input);
    // A null href marks an input that must be refused; the continue keeps the checks below from
    // opening an empty result.
    if (c["href"].is_null()) {
      EXPECT_FALSE(read.has_value()) << input << " -> " << (read ? web_url_href(*read) : "");
      continue;
    }
    ASSERT_TRUE(read.has_value()) << input;
    EXPECT_EQ(web_url_href(*read), c["href"].get<std::string>()) << input;
    // null means no host at all, which differs from an empty host text.
    if (c["host"].is_null())
      EXPECT_FALSE(read->host.has_value()) << input;
    else
      EXPECT_EQ(read->host.value_or("(none)"), c["host"].get<std::string>()) << input;
  }
}

TEST(WebUrl, SchemeOfAnAbsoluteReferenceOnly) {
  EXPECT_EQ(web_url_scheme(" \tHTTPS:x"), "https");
  EXPECT_EQ(web_url_scheme("Mailto:a@b.sk"), "mailto");
  EXPECT_EQ(web_url_scheme("/relative:x"), std::nullopt);
  // A scheme cannot hold a space, so the colon after it does not count.
  EXPECT_EQ(web_url_scheme("a b:c"), std::nullopt);
  EXPECT_EQ(web_url_scheme("no-colon"), std::nullopt);
}

TEST(WebUrl, HostForPeople) {
  EXPECT_EQ(host_unicode("xn--iar-b3a.sk"), "\u017Eiar.sk");
  EXPECT_EQ(host_unicode("xn--80ak6aa92e.com"), "\u0430\u0440\u0440\u04CF\u0435.com");
  EXPECT_EQ(host_unicode("banka.sk"), "banka.sk");
  // This label has no valid Unicode form to show, so the host comes back unchanged.
  EXPECT_EQ(host_unicode("xn--a.com"), "xn--a.com");
}

}  // namespace
}  // namespace tarvion
