// The re-sync's plan as a table of what the cache holds against what the SELECT answered.
#include <gtest/gtest.h>

#include "mail/resync_plan.hpp"

namespace tarvion {
namespace {

using Ask = ResyncPlan::Ask;

// Builds the server's side of a row. An absent uid_next is a SELECT answer without UIDNEXT, and an
// absent modseq, the default, is one without a mod-sequence, so both stay distinct from a value of
// 0.
imap::MailboxState box(uint32_t exists, uint32_t validity, std::optional<uint32_t> uid_next,
                       std::optional<uint64_t> modseq = std::nullopt) {
  imap::MailboxState b;
  b.exists = exists;
  b.uid_validity = validity;
  b.uid_next = uid_next;
  b.highest_modseq = modseq;
  return b;
}

// The four values go in by position, so they must keep the member order of CachedFolder. The rows
// write a folder never synced as validity 0 with no UIDs.
CachedFolder cache(uint32_t validity, std::unordered_set<uint32_t> uids, uint64_t modseq = 0, bool refused = false) {
  return CachedFolder{validity, std::move(uids), modseq, refused};
}

TEST(ResyncPlan, FromTheCacheAndTheSelectAnswer) {
  // Designated initializers must follow the order in which these members are declared, so moving a
  // member breaks the rows below. What a row leaves out is expected to be false or absent.
  struct Row {
    const char* name;
    CachedFolder cached;
    imap::MailboxState box;
    bool qresync = false;
    uint32_t limit = 100, days = 0;
    bool sink = false;
    ResyncPlan::Ask ask;
    bool stream = false, made_anew = false, whole = false, by_date = false;
    std::optional<uint64_t> since, keep;
  };
  // With the limit of 100, a box of 50 is whole and one of 500 is not, unless a date window is
  // set. A cached UID at or above UIDNEXT gives the folder away as made again: 120 against 31, and
  // also 31 against 31. The mod-sequence 30 against 40 gives since 30 and keep 40, while 50
  // against 40 asks for no changes and still keeps 40.
  const Row rows[] = {
      {.name = "no page",
       .cached = cache(7, {1}),
       .box = box(50, 7, 51, 9),
       .qresync = true,
       .limit = 0,
       .ask = Ask::Nothing,
       .keep = 9},
      {.name = "empty folder", .cached = cache(7, {1}), .box = box(0, 7, 1), .ask = Ask::Nothing, .whole = true},
      {.name = "first sync streams",
       .cached = cache(0, {}),
       .box = box(50, 7, 51),
       .sink = true,
       .ask = Ask::Headers,
       .stream = true,
       .whole = true},
      {.name = "first sync without a sink", .cached = cache(0, {}), .box = box(500, 7, 501), .ask = Ask::Headers},
      {.name = "other validity",
       .cached = cache(6, {1, 2}),
       .box = box(500, 7, 501, 40),
       .qresync = true,
       .sink = true,
       .ask = Ask::Headers},
      {.name = "same validity", .cached = cache(7, {1, 2}), .box = box(500, 7, 501), .ask = Ask::FlagsFirst},
      {.name = "made again, same validity",
       .cached = cache(7, {1, 120}),
       .box = box(30, 7, 31, 5),
       .qresync = true,
       .ask = Ask::Headers,
       .made_anew = true,
       .whole = true},
      {.name = "UIDNEXT at a cached UID",
       .cached = cache(7, {1, 31}),
       .box = box(30, 7, 31),
       .ask = Ask::Headers,
       .made_anew = true,
       .whole = true},
      {.name = "changes since the cache's",
       .cached = cache(7, {1, 2}, 30),
       .box = box(500, 7, 501, 40),
       .qresync = true,
       .ask = Ask::FlagsFirst,
       .since = 30,
       .keep = 40},
      {.name = "modseq fell",
       .cached = cache(7, {1, 2}, 50),
       .box = box(500, 7, 501, 40),
       .qresync = true,
       .ask = Ask::FlagsFirst,
       .keep = 40},
      {.name = "CHANGEDSINCE refused before",
       .cached = cache(7, {1, 2}, 30, true),
       .box = box(500, 7, 501, 40),
       .qresync = true,
       .ask = Ask::FlagsFirst,
       .keep = 40},
      {.name = "no QRESYNC", .cached = cache(7, {1, 2}, 30), .box = box(500, 7, 501, 40), .ask = Ask::FlagsFirst},
      {.name = "NOMODSEQ",
       .cached = cache(7, {1, 2}, 30),
       .box = box(500, 7, 501),
       .qresync = true,
       .ask = Ask::FlagsFirst},
      {.name = "date window",
       .cached = cache(7, {1, 2}),
       .box = box(50, 7, 51),
       .days = 30,
       .ask = Ask::FlagsFirst,
       .by_date = true},
      {.name = "no UIDNEXT",
       .cached = cache(7, {1, 900}),
       .box = box(50, 7, std::nullopt),
       .ask = Ask::FlagsFirst,
       .whole = true},
  };
  for (const Row& r : rows) {
    // Puts the row's name into the message of each failed check, as the checks themselves show
    // only the two values.
    SCOPED_TRACE(r.name);
    const ResyncPlan p = plan_resync(r.cached, r.box, r.qresync, r.limit, r.days, r.sink);
    EXPECT_EQ(p.ask, r.ask);
    EXPECT_EQ(p.stream, r.stream);
    EXPECT_EQ(p.made_anew, r.made_anew);
    EXPECT_EQ(p.whole_folder, r.whole);
    EXPECT_EQ(p.by_date, r.by_date);
    // The optionals are compared whole, so an absent value and a present 0 count as different.
    EXPECT_EQ(p.changed_since, r.since);
    EXPECT_EQ(p.keep_modseq, r.keep);
  }
}

}  // namespace
}  // namespace tarvion
