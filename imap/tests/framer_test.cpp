/*
 * Feeds ResponseFramer growing prefixes of one buffer and checks where it puts the end of each
 * response. The helper passes everything received so far, not just the new chunk, so the ends it
 * collects are offsets from the start of the input. Literal bytes have to be counted, since line
 * ends inside them end nothing.
 */
#include <gtest/gtest.h>

#include "tarvion/imap/framer.hpp"

namespace tarvion::imap {
namespace {

// The response ends found when `input` arrives `chunk` bytes at a time.
std::vector<std::size_t> ends(std::string_view input, std::size_t chunk, std::size_t limit = 1000) {
  ResponseFramer fr(limit);
  std::vector<std::size_t> out;
  std::size_t have = 0;
  while (have < input.size()) {
    have = std::min(input.size(), have + chunk);
    // One chunk can finish several responses: with 1000, all four ends come from this inner loop
    // in a single pass.
    for (;;) {
      auto step = fr.advance(input.substr(0, have));
      if (step != ResponseFramer::Step::Complete) break;
      out.push_back(fr.end());
      fr.next();
    }
  }
  return out;
}

TEST(Framer, LiteralsHoldLineEnds) {
  std::string in = "* 1 FETCH (BODY[] {12}\r\nline\r\nline\r\n UID 3)\r\n* 2 EXISTS\r\n"
                   "* 3 FETCH (BODY[] {0}\r\n BODY[1] {2+}\n\r\n)\r\na1 OK\r\n";
  // The first literal covers offsets 24 to 36 with two CRLFs inside, yet its response ends only at
  // 45.
  std::vector<std::size_t> want = {45, 57, 99, 106};
  for (std::size_t chunk : {1u, 2u, 7u, 1000u}) EXPECT_EQ(ends(in, chunk), want) << chunk;
}

TEST(Framer, OversizedLiteralIsRefused) {
  ResponseFramer fr(100);
  EXPECT_EQ(fr.advance("* 1 FETCH (BODY[] {101}\r\n"), ResponseFramer::Step::LiteralTooLarge);
  ResponseFramer huge(100);
  // Twenty nines do not fit in 64 bits, so the count must not wrap round to something under the
  // limit.
  EXPECT_EQ(huge.advance("* 1 FETCH (BODY[] {99999999999999999999}\r\n"), ResponseFramer::Step::LiteralTooLarge);
}

TEST(Framer, PendingLiteralCountsDown) {
  ResponseFramer fr(100);
  std::string buf = "* 1 FETCH (BODY[] {10}\r\nabc";
  EXPECT_EQ(fr.advance(buf), ResponseFramer::Step::NeedMore);
  EXPECT_EQ(fr.literal_remaining(), 7u);
  buf += "\n\n\n\n\n\n\n)\r\n";
  EXPECT_EQ(fr.advance(buf), ResponseFramer::Step::Complete);
  EXPECT_EQ(fr.end(), buf.size());
}

}  // namespace
}  // namespace tarvion::imap
