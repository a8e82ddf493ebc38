// The notification watermark of this device, without the platform.
#include "companion/new_notifications.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarvion {
namespace {

// The text counts as a whole or not at all: "12a" gives 0, not 12. The largest signed 64-bit value
// is still read, and one more gives 0 with no wrapping or clamping.
TEST(KabrixNotificationWatermark, StoredTextReadsOnlyAsOneSignedNumber) {
  const std::vector<std::pair<std::optional<std::string>, int64_t>> cases{
      {std::nullopt, 0}, {"", 0},      {"12", 12},     {"+12", 12}, {"-3", -3}, {" 12", 0},
      {"12a", 0},        {"+-1", 0},   {"-", 0},       {"+", 0},    {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0},      {"1e3", 0}};
  for (const auto& [stored, want] : cases) EXPECT_EQ(parse_notif_watermark(stored), want) << stored.value_or("(none)");
}

KabrixNotifikacie reply(int64_t max_id, std::vector<int64_t> ids) {
  KabrixNotifikacie r{.max_id = max_id};
  // The platform's own marks must not survive.
  for (auto id : ids) r.notifikacie.push_back({.id = id, .nova = true, .nazov = "n"});
  return r;
}

TEST(KabrixNotificationWatermark, MarksAboveTheWatermarkAndNeverLowersIt) {
  struct Case {
    int64_t watermark;
    int64_t max_id;
    std::vector<int64_t> ids;
    std::vector<bool> nova;
    int64_t next;
  };
  // A watermark of exactly 0 stands for the first fetch, so ids 5 and 9 are above it yet not new.
  // A negative one is an ordinary watermark: -3 is above -4 and so new, and the next value is -2,
  // the largest of -4, -2 and -3.
  const std::vector<Case> cases{
      {0, 9, {5, 9}, {false, false}, 9},               // first fetch marks nothing
      {9, 12, {9, 10, 12}, {false, true, true}, 12},
      {12, 7, {3}, {false}, 12},                       // a smaller max_id keeps it
      {5, 6, {8}, {true}, 8},                          // a listed id above max_id counts
      {0, 0, {}, {}, 0},
      {-4, -2, {-3}, {true}, -2},
  };
  for (const auto& c : cases) {
    auto r = reply(c.max_id, c.ids);
    EXPECT_EQ(mark_new_notifications(r, c.watermark), c.next) << c.watermark << "/" << c.max_id;
    // Has to stop the test on a mismatch, because the loop below indexes the entries by the length
    // of the expected list.
    ASSERT_EQ(r.notifikacie.size(), c.nova.size());
    for (size_t i = 0; i < c.nova.size(); ++i) EXPECT_EQ(r.notifikacie[i].nova, c.nova[i]) << c.watermark << " " << i;
  }
}

}  // namespace
}  // namespace tarvion
