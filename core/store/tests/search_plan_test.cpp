// The search chooses its plan from bounded probes of the index, newest documents first:
// wherever a probe reads a criterion as commoner or rarer than it is (common in one account
// and rare in another, written one after the other), the rows must stay those of the plain
// statement, in the same order, at every limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"
#include "store/tests/cache_fixture.hpp"
#include "store/tests/search_reference.hpp"

// A named namespace: the unity build puts this file beside the other search tests.
namespace tarvion::probed_plans {

using testing::header;
using testing::Keys;
using testing::reference;
using testing::searched;

std::string date_at(int second) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "2025-03-%02dT%02d:%02d:%02d+00:00", 1 + second / 86400, second / 3600 % 24,
                second / 60 % 60, second % 60);
  return buf;
}

// 150 messages of acc-1 in INBOX written first, then 150 of acc-2 in Archív; their dates
// interleave (acc-1 at even seconds, acc-2 at odd ones), so the newest rows by date are
// not the newest written. "zmluva" is in every acc-1 subject and in two of acc-2; "ponuka"
// in every acc-2 subject and in three of acc-1; a few senders write rarely; a tenth of the
// messages have a body, "príloha" in those of acc-2 alone. One subject holds "zmlúv" as a
// word of its own: also the start of every "zmluva".
void seed(const Store& store) {
  std::vector<MessageSummary> first, second;
  for (uint32_t uid = 1; uid <= 150; ++uid) {
    auto a = header(uid, date_at(static_cast<int>(uid) * 2),
                    uid % 50 == 0 ? "Zmluva a ponuka " + std::to_string(uid) : "Zmluva " + std::to_string(uid));
    auto b = header(uid, date_at(static_cast<int>(uid) * 2 + 1),
                    uid == 7 || uid == 140 ? "Ponuka, zmluva"
                    : uid == 60            ? "Zoznam zmlúv"
                                           : "Ponuka č. " + std::to_string(uid));
    if (uid % 37 == 0) a.from_name = "Ignác Pomalý", a.from_email = "ignac@pomaly.sk";
    if (uid % 45 == 0) b.from_name = "Ignác Pomalý", b.from_email = "ignac@pomaly.sk";
    a.seen = uid % 3 != 0;
    b.seen = uid % 4 != 0;
    first.push_back(std::move(a));
    second.push_back(std::move(b));
  }
  ASSERT_TRUE(upsert_headers(store, "acc-1", "INBOX", first));
  ASSERT_TRUE(upsert_headers(store, "acc-2", "Archív", second));
  for (uint32_t uid = 5; uid <= 150; uid += 10) {
    ASSERT_TRUE(body_put(store, "acc-1", "INBOX", uid, "<p>Dobrý deň, zmluva v prílohe</p>", std::nullopt, ""));
    ASSERT_TRUE(body_put(store, "acc-2", "Archív", uid, "<p>Posielam prílohu</p>", "príloha", "ponuka.pdf"));
  }
}

const std::vector<std::pair<const char*, MessageSearch>> kCases = {
    {"common in the account written first, rare in the other", {.words = {"zmluva"}}},
    {"common in the account written last, rare in the other", {.words = {"ponuka"}}},
    {"both of them", {.words = {"zmluva", "ponuka"}}},
    {"a rare sender and a common word", {.sender = "Ignác", .words = {"zmluva"}}},
    {"a rare sender and the other common word", {.sender = "pomaly", .words = {"ponuka"}}},
    {"a common sender and a rare word", {.sender = "Novák", .words = {"príloha"}}},
    {"a word only in the bodies of one account", {.words = {"prilohu"}}},
    {"a word of its own and the start of the common one", {.words = {"zmlúv"}}},
    {"a prefix of the common word", {.words = {"zmlu"}}},
    {"two letters of it", {.words = {"zm"}}},
    {"the common word, unread", {.words = {"ponuka"}, .unread = true}},
    {"the common word, one day", {.words = {"zmluva"}, .date_from = "2025-03-01", .date_to = "2025-03-01"}},
};

class SearchPlanTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    seed(store_);
  }

  void expect_same(const char* when) {
    for (uint16_t limit : {1, 3, 20, 300}) {
      for (auto [what, q] : kCases) {
        q.limit = limit;
        EXPECT_EQ(searched(store_, q), reference(store_, q)) << when << ", limit " << limit << ": " << what;
      }
    }
  }
};

TEST_F(SearchPlanTest, ProbedPlansFindTheRowsOfThePlainStatement) {
  expect_same("right after the writes");
  testing::fill_search_index(store_);
  expect_same("indexed");
  // The table proves something only where the criteria find rows.
  EXPECT_EQ(reference(store_, {.words = {"zmluva"}, .limit = 300}).size(), 152u);
  EXPECT_EQ(reference(store_, {.sender = "Ignác", .words = {"zmluva"}, .limit = 300}).size(), 4u);
}

}  // namespace tarvion::probed_plans
