#include "base/time_util.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvion {
namespace {

TEST(Rfc3339, FewestFractionDigitsAndNumericOffset) {
  struct Row {
    UtcTime t;
    const char* text;
  } rows[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{1700000000, 500000000}, "2023-11-14T22:13:20.500+00:00"},
      {{1700000000, 123456000}, "2023-11-14T22:13:20.123456+00:00"},
      {{1700000000, 1}, "2023-11-14T22:13:20.000000001+00:00"},
      {{-62135596800, 0}, "0001-01-01T00:00:00+00:00"},
      {{253402300799, 0}, "9999-12-31T23:59:59+00:00"},
  };
  for (const auto& r : rows) EXPECT_EQ(rfc3339(r.t), std::optional<std::string>(r.text));
  EXPECT_FALSE(rfc3339({-62135596801, 0}));
}

TEST(Rfc3339, HugeRetentionHasNoCutoff) {
  EXPECT_FALSE(rfc3339_days_before_now(1'000'000));
  EXPECT_FALSE(rfc3339_days_before_now(std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(rfc3339_days_before_now(365));
}

}  // namespace
}  // namespace tarvion
