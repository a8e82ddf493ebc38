/*
 * Checks how UID lists are written as sets: merging, order, duplicates, cutting by length, and the
 * "1:N" form.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "mail/uid_set.hpp"

namespace tarvion {
namespace {

TEST(UidRanges, SortedOnceAndConsecutiveAsRanges) {
  struct Row {
    std::vector<uint32_t> uids;
    std::vector<std::string> want;
  } rows[] = {
      {{}, {}},
      {{7}, {"7"}},
      {{7, 3, 7}, {"3,7"}},
      {{5, 1, 2, 3, 9, 10, 4294967295u}, {"1:3,5,9:10,4294967295"}},
      {{2, 1, 2, 1}, {"1:2"}},
  };
  for (const Row& r : rows) EXPECT_EQ(uid_ranges(r.uids), r.want);
}

TEST(UidRanges, PiecesStayWithinTheLimitAndKeepEveryUid) {
  std::vector<uint32_t> odd(20000);
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint32_t>(1 + 2 * i);  // no two consecutive
  auto pieces = uid_ranges(odd);
  // The odd numbers from 1 to 39999 with their commas take 114444 characters, far over the 32768
  // of one piece, so the list has to be cut.
  ASSERT_GT(pieces.size(), 1u);
  size_t listed = 0;
  for (const std::string& p : pieces) {
    EXPECT_LE(p.size(), kMaxUidRangeChars);
    EXPECT_NE(p.back(), ',');
    // Each UID here stands alone, so a piece lists one more UID than it has commas.
    listed += static_cast<size_t>(std::count(p.begin(), p.end(), ',')) + 1;
  }
  EXPECT_EQ(listed, odd.size());
  // With a limit of 5, "1:2,4" fits exactly; adding ",6:7" would make 9, so a new piece starts.
  EXPECT_EQ(uid_ranges(std::vector<uint32_t>{1, 2, 4, 6, 7}, 5), (std::vector<std::string>{"1:2,4", "6:7"}));

  std::vector<uint32_t> run(5000);
  std::iota(run.begin(), run.end(), 100u);
  EXPECT_EQ(uid_ranges(run), std::vector<std::string>{"100:5099"});
}

TEST(UidRanges, FirstMessages) {
  EXPECT_EQ(first_messages_set(0), "");
  EXPECT_EQ(first_messages_set(1), "1:1");
  EXPECT_EQ(first_messages_set(50000), "1:50000");
}

}  // namespace
}  // namespace tarvion
