#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "profile/profile.hpp"
#include "profile/profile_store.hpp"
#include "profile/spam_threshold_setting.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// The one number read alone answers as the whole document's load does: its value, the
// built-in one when absent, and a failure where the load fails.
TEST(SpamThresholdSetting, ReadsAsTheDocumentLoads) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // nullopt: no row
    std::optional<int64_t> threshold;   // nullopt: fails
  };
  std::string built_in;
  serialize_profile(default_profile(), built_in);
  const auto with = [&](std::string_view from, std::string_view to) {
    std::string text = built_in;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string section = R"("spam":{"pravidla":[],"skore":true,"prah":5},)";
  const Case cases[] = {
      {"no document yet", std::nullopt, 5},
      {"the field set", with(R"("prah":5)", R"("prah":12)"), 12},
      {"no spam section", with(section, ""), 5},
      {"a text in place of the number", with(R"("prah":5)", R"("prah":"12")"), std::nullopt},
      {"not JSON", built_in.substr(0, built_in.size() / 2), std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempDir tmp{"spam-threshold"};
    Store store = *open_store(tmp.path() / "t.sqlite");
    if (c.stored) {
      ASSERT_TRUE(store.lock()->execute("INSERT INTO profile (id, json) VALUES (1, ?1)", *c.stored));
    }
    auto got = stored_spam_threshold(store);
    ASSERT_EQ(got.has_value(), c.threshold.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(*got, *c.threshold) << c.what;
    }
    // The document loads where the number reads, and the other way round.
    EXPECT_EQ(load_profile(store).has_value(), c.threshold.has_value()) << c.what;
  }
}

}  // namespace
}  // namespace tarvion
