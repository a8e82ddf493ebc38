/*
 * Checks time stamps in both directions: writing a UtcTime as RFC 3339 text in UTC, and reading
 * received texts into that same form or into a description of the fault.
 */
#include "base/time_util.hpp"
#include "base/time_parse.hpp"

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
  // The fraction grows in steps of three digits: 500000000 ns gives .500, while 1 ns needs all
  // nine.
  for (const auto& r : rows) EXPECT_EQ(rfc3339(r.t), std::optional<std::string>(r.text));
  // One second before year 1 there is no text to give.
  EXPECT_FALSE(rfc3339({-62135596801, 0}));
}

TEST(Rfc3339, HugeRetentionHasNoCutoff) {
  // A million days is over 2,700 years, which lands before year 1. The int64_t maximum would
  // overflow if multiplied into seconds, and has to give nothing as well.
  EXPECT_FALSE(rfc3339_days_before_now(1'000'000));
  EXPECT_FALSE(rfc3339_days_before_now(std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(rfc3339_days_before_now(365));
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

TEST(Rfc3339, ReceivedTimesBecomeTheProgramForm) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"2026-12-24T08:00:00.000Z", "2026-12-24T08:00:00+00:00"},
      {"2026-12-24T08:00:00.250+01:00", "2026-12-24T07:00:00.250+00:00"},
      {"2026-12-24T08:00:00.1234567891-00:30", "2026-12-24T08:30:00.123456789+00:00"},
      {"2024-03-05T10:00:00+02:00", "2024-03-05T08:00:00+00:00"},
      {"2024-03-05t08:00:00.5z", "2024-03-05T08:00:00.500+00:00"},
  };
  for (const auto& r : rows) EXPECT_EQ(normalized_time_text(r.in), std::string(r.out)) << r.in;
  // 02:00 at +02:00 is the epoch itself, and .25 is scaled to nine digits.
  EXPECT_EQ(parse_rfc3339("1970-01-01T02:00:00.25+02:00")->nanos, 250'000'000u);
}

TEST(Rfc3339, FaultsAreDescribed) {
  struct Row {
    const char* in;
    const char* fault;
  } rows[] = {
      {"2026-12-24", "premature end of input"},
      {"2026-12-24T08:00:00", "premature end of input"},
      {"2026-12-24X08:00:00Z", "input contains invalid characters"},
      {"2026-13-24T08:00:00Z", "input is out of range"},
      {"2026-12-24T08:00:00+01:00 ", "trailing input"},
      {"", "premature end of input"},
  };
  // The order of checks decides the text: month 13 is rejected once the whole input has the right
  // shape, and the space after the offset counts as trailing.
  for (const auto& r : rows) EXPECT_EQ(normalized_time_text(r.in).error(), r.fault) << r.in;
}

}  // namespace
}  // namespace tarvion
