// A list's band watched while the folder's rows change: every path that writes or drops rows
// counts them above the band's first row, within the band or below its last, as the rows
// themselves tell, and a watch counts only its own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cache_fixture.hpp"
#include "store/place_watch.hpp"
#include "store/thread_rows.hpp"

namespace tarvion {
namespace {

using testing::CacheTest;
using testing::header;

// A date of the folder: one minute per uid, so a row's key follows its uid.
std::string minute(uint32_t m) {
  char d[40];
  std::snprintf(d, sizeof d, "2024-03-%02uT%02u:%02u:00+00:00", 1 + m / 1440, m / 60 % 24, m % 60);
  return d;
}

struct Case {
  const char* what;
  // The change of `folder`, made with the store's own calls.
  std::function<void(const Store&, const std::string& folder)> change;
  // Whether the watch tells the folder was made anew.
  bool anew = false;
  // How many rows of the band it tells had their flags changed.
  int64_t flags = 0;
};

class PlaceWatchTest : public CacheTest {
 protected:
  // A folder of uids 1..1000, uid u at minute 10u; the band holds uids 400..600.
  void seed(const std::string& folder) {
    std::vector<MessageSummary> rows;
    for (uint32_t u = 1; u <= 1000; ++u) rows.push_back(header(u, minute(10 * u)));
    ASSERT_TRUE(upsert_headers(store_, "acc-1", folder, rows));
  }
  // The rows' (minute, uid) keys on each side, counted straight from the rows.
  PlaceChanges sides(const std::string& folder) {
    PlaceChanges out;
    for (const auto& k : column("SELECT date || '|' || printf('%010d', uid) FROM messages WHERE account_id='acc-1' "
                                "AND folder='" +
                                folder + "'")) {
      if (k > top_)
        ++out.above;
      else if (k < low_)
        ++out.below;
      else
        ++out.within;
    }
    return out;
  }
  const ListCursor top{minute(6000), 600}, low{minute(4000), 400};
  const std::string top_ = minute(6000) + "|0000000600", low_ = minute(4000) + "|0000000400";
};

std::vector<MessageSummary> new_rows(std::initializer_list<std::pair<uint32_t, uint32_t>> uid_minute) {
  std::vector<MessageSummary> out;
  for (auto [uid, m] : uid_minute) out.push_back(header(uid, minute(m)));
  return out;
}

TEST_F(PlaceWatchTest, ChangesAreCountedBesideTheBandWhicheverPathWritesThem) {
  const std::vector<Case> cases = {
      {"new mail above, one batch",
       [](const Store& s, const std::string& f) {
         ASSERT_TRUE(upsert_headers(s, "acc-1", f, new_rows({{1001, 20000}, {1002, 20001}})));
       }},
      {"an old message moved in below and one within",
       [](const Store& s, const std::string& f) {
         ASSERT_TRUE(upsert_headers(s, "acc-1", f, new_rows({{1003, 5}, {1004, 5005}})));
       }},
      {"the server no longer lists rows on every side",
       [](const Store& s, const std::string& f) {
         std::vector<uint32_t> listed;
         for (uint32_t u = 1; u <= 1000; ++u)
           if (u != 100 && u != 500 && u != 900 && u != 901) listed.push_back(u);
         ASSERT_TRUE(drop_unlisted(s, "acc-1", f, listed, 1));
       }},
      {"rows vanished or moved away",
       [](const Store& s, const std::string& f) {
         ASSERT_TRUE(delete_uids(s, "acc-1", f, std::vector<uint32_t>{50, 450, 950}));
       }},
      {"a row whose date another writer changed across the band's edge",
       [](const Store& s, const std::string& f) {
         auto lk = s.lock();
         ASSERT_TRUE(lk->execute("UPDATE messages SET date=?1 WHERE account_id='acc-1' AND folder=?2 AND uid=300",
                                 minute(9000), f));
       }},
      {"a row of the band read and one above it starred",
       [](const Store& s, const std::string& f) {
         ASSERT_TRUE(set_flag_for_uids(s, "acc-1", f, std::vector<uint32_t>{500}, "seen", true));
         ASSERT_TRUE(set_flag_for_uids(s, "acc-1", f, std::vector<uint32_t>{900}, "flagged", true));
       },
       false, 1},
      {"a thread's message below the band read, its newest row in the band; one above starred",
       [](const Store& s, const std::string& f) {
         {
           auto lk = s.lock();
           // Threads: 450 (in the band, its newest) with 100 below; 900 (above, its newest)
           // with 520 in the band, whose row the band does not hold.
           ASSERT_TRUE(
               lk->execute("UPDATE messages SET thread_id = CASE WHEN uid IN (450, 100) THEN 't-1' ELSE "
                           "'t-2' END WHERE account_id='acc-1' AND folder=?1 AND uid IN (450, 100, 900, 520)",
                           f));
         }
         for (;;) {
           auto done = thread_rows_fill_step(s);
           ASSERT_TRUE(done);
           if (*done) break;
         }
         ASSERT_TRUE(set_flag_for_uids(s, "acc-1", f, std::vector<uint32_t>{100}, "seen", true));
         ASSERT_TRUE(set_flag_for_uids(s, "acc-1", f, std::vector<uint32_t>{900}, "flagged", true));
         ASSERT_TRUE(set_flag_for_uids(s, "acc-1", f, std::vector<uint32_t>{520}, "flagged", true));
       },
       false, 2},
      {"a new UIDVALIDITY drops every row",
       [](const Store& s, const std::string& f) {
         ASSERT_TRUE(keep_uid_validity(s, "acc-1", f, 7));
         ASSERT_TRUE(keep_uid_validity(s, "acc-1", f, 8));
       },
       true},
  };
  seed("Archív");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string folder = "Priečinok " + std::to_string(i);
    seed(folder);
    const PlaceChanges before = sides(folder);
    auto watch = watch_place(store_, "acc-1", folder, top, low);
    ASSERT_TRUE(watch) << watch.error().text;
    auto other = watch_place(store_, "acc-1", "Archív", top, low);
    ASSERT_TRUE(other);
    c.change(store_, folder);
    const PlaceChanges after = sides(folder);
    auto got = watch->changes();
    ASSERT_TRUE(got);
    EXPECT_EQ(
        (std::vector<int64_t>{got->above, got->within, got->below}),
        (std::vector<int64_t>{after.above - before.above, after.within - before.within, after.below - before.below}));
    EXPECT_EQ(got->anew, c.anew);
    EXPECT_EQ(got->flags, c.flags);
    auto untouched = other->changes();
    ASSERT_TRUE(untouched);
    EXPECT_EQ((std::vector<int64_t>{untouched->above, untouched->within, untouched->below}),
              (std::vector<int64_t>{0, 0, 0}));
  }
}

// A batch large enough that the header writer inserts it with the triggers off: the watch
// counts it as the triggers would, and being watched does not put the triggers back on.
TEST_F(PlaceWatchTest, ABatchWrittenWithoutTriggersIsCountedToo) {
  seed("INBOX");
  testing::fill_search_index(store_);
  std::vector<MessageSummary> batch;
  for (uint32_t u = 2001; u <= 4000; ++u) batch.push_back(header(u, minute(u % 2 == 0 ? 50000 + u : 4500 + u % 500)));
  auto watch = watch_place(store_, "acc-1", "INBOX", top, low);
  ASSERT_TRUE(watch);
  {
    auto lk = store_.lock();
    auto left = header_inserts_left_to_filler(lk.conn(), static_cast<int64_t>(batch.size()));
    ASSERT_TRUE(left);
    EXPECT_TRUE(*left);
  }
  const PlaceChanges before = sides("INBOX");
  ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", batch));
  const PlaceChanges after = sides("INBOX");
  auto got = watch->changes();
  ASSERT_TRUE(got);
  EXPECT_EQ(
      (std::vector<int64_t>{got->above, got->within, got->below}),
      (std::vector<int64_t>{after.above - before.above, after.within - before.within, after.below - before.below}));
  EXPECT_EQ(got->above, 1000);
}

}  // namespace
}  // namespace tarvion
