// The search as the program runs it against the statement by its letter, over a table of
// words (one letter, two letters, common and rare, accents folded, several words, wildcards)
// on a store large enough for every way the search can take: a few candidates looked up, a
// crowd of them walked newest first, criteria most messages hold left to the statement.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "store/db_row.hpp"
#include "store/search_index.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"
#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

using Keys = std::vector<std::string>;

const std::vector<std::string> kVocabulary = {
    "dobrý", "deň", "ďakujem", "žiadosť", "faktúra", "objednávka", "zmluva", "príloha", "rozpočet", "ľudia",
    "čas", "týždeň", "prosím", "správa", "zákazník", "termín", "päť", "štvrtok", "Bratislava", "Košice",
    "uzávierka", "cenník", "zľava", "úhrada", "sklad", "zo", "ab", "ŽLTÝ", "Straße"};
const std::vector<std::string> kNames = {"Ján Novák", "Mária Horváthová", "Ľubomír Šťastný", "Eva Nagyová",
                                         "Tomáš Čierny"};

std::string some_words(std::mt19937& rng, int n) {
  std::uniform_int_distribution<size_t> pick(0, kVocabulary.size() - 1);
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + kVocabulary[pick(rng)];
  return out;
}

std::string date_of(int n) {
  // Distinct dates in an order unrelated to the rows' order.
  int minutes = (n * 7919) % 100'000;
  char buf[40];
  std::snprintf(buf, sizeof buf, "2024-%02d-%02dT%02d:%02d:00+00:00", 1 + minutes / 9000 % 12,
                1 + minutes / 300 % 28, minutes / 60 % 24, minutes % 60);
  return buf;
}

class SearchWordsTest : public testing::CacheTest {
 protected:
  static constexpr int kHeaders = 2000;
  void SetUp() override {
    CacheTest::SetUp();
    std::mt19937 rng(49);
    std::uniform_int_distribution<int> pct(0, 99);
    std::vector<MessageSummary> batch;
    for (int n = 0; n < kHeaders; ++n) {
      auto m = testing::header(static_cast<uint32_t>(n + 1), date_of(n), some_words(rng, 2 + pct(rng) % 4));
      m.from_name = kNames[static_cast<size_t>(n) % kNames.size()];
      m.from_email = "osoba" + std::to_string(n % 7) + "@firma.sk";
      m.snippet = some_words(rng, 6);
      m.seen = pct(rng) < 70;
      m.has_attachments = pct(rng) < 20;
      batch.push_back(m);
    }
    ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", batch));
    // Bodies for every fifth message, HTML of a few KB with tables (so "ab" of "table" is in
    // nearly every body), some with a plain text and attachment names.
    for (int n = 0; n < kHeaders; n += 5) {
      std::string html = "<html><body>";
      while (html.size() < static_cast<size_t>(1000 + pct(rng) * 50))
        html += pct(rng) < 15 ? "<table><tr><td>" + some_words(rng, 2) + "</td></tr></table>"
                              : "<p>" + some_words(rng, 20) + "</p>";
      std::optional<std::string> text;
      if (n % 3 == 0) text = some_words(rng, 30);
      ASSERT_TRUE(body_put(store_, "acc-1", "INBOX", static_cast<uint32_t>(n + 1), html + "</body></html>", text,
                           n % 4 == 0 ? some_words(rng, 1) + ".pdf" : ""));
    }
    testing::fill_search_index(store_);
  }

  // The statement by its letter, or with the prefilter of a plan as the index now stands.
  Keys reference(const MessageSearch& q, SearchPlan plan = SearchPlan::Plain) {
    IndexedUpto indexed;
    {
      auto lk = store_.lock();
      indexed = {*headers_indexed_upto(lk.conn()), *bodies_indexed_upto(lk.conn())};
    }
    auto s = build_search_statement(q, plan, indexed, {}, plan == SearchPlan::Plain ? Matching::Like
                                                                                      : Matching::Contains);
    auto lk = store_.lock();
    auto st = lk->prepare(s.sql);
    EXPECT_TRUE(st);
    for (size_t i = 0; i < s.values.size(); ++i) EXPECT_TRUE(st->bind(static_cast<int>(i + 1), s.values[i]));
    auto rows = db::collect_rows<MessageSummary>(*st, message_summary_from_row);
    EXPECT_TRUE(rows) << (rows ? "" : rows.error().text);
    return rows ? keys(*rows) : Keys{"error"};
  }
  Keys searched(const MessageSearch& q) {
    auto rows = search_messages(store_, q);
    EXPECT_TRUE(rows) << (rows ? "" : rows.error().text);
    return rows ? keys(*rows) : Keys{"error"};
  }
  static Keys keys(const std::vector<MessageSummary>& rows) {
    Keys out;
    for (const auto& m : rows) out.push_back(std::to_string(m.uid));
    return out;
  }
};

const std::vector<std::pair<const char*, MessageSearch>> kWordCases = {
    {"one accented letter in most messages", {.words = {"č"}}},
    {"the same letter unaccented", {.words = {"c"}}},
    {"a letter in every message", {.words = {"a"}}},
    {"a pair common in bodies", {.words = {"ab"}}},
    {"a pair in headers and bodies", {.words = {"zo"}}},
    {"a pair found nowhere", {.words = {"qx"}}},
    {"a pair of the markup", {.words = {"td"}}},
    {"a letter found nowhere", {.words = {"q"}}},
    {"three letters of the markup", {.words = {"tab"}}},
    {"a common word", {.words = {"uzávierka"}}},
    {"the same in capitals without accents", {.words = {"UZAVIERKA"}}},
    {"accents folded", {.words = {"dakujem"}}},
    {"sharp s", {.words = {"strasse"}}},
    {"a rare word", {.words = {"xylofónový"}}},
    {"one letter ž", {.words = {"Ž"}}},
    {"an accented pair", {.words = {"ľu"}}},
    {"an address sign", {.words = {"@"}}},
    {"an attachment name", {.words = {".pdf"}}},
    {"two pairs, one found nowhere", {.words = {"zo", "qx"}}},
    {"a pair and a letter", {.words = {"ab", "č"}}},
    {"a pair and a word", {.words = {"ab", "uzávierka"}}},
    {"three short words", {.words = {"č", "ž", "ab"}}},
    {"markup and a rare word", {.words = {"tab", "xylofónový"}}},
    {"two common words", {.words = {"deň", "faktúra"}}},
    {"underscore wildcard", {.words = {"ta_le"}}},
    {"percent wildcard", {.words = {"a%z"}}},
    {"short sender", {.sender = "nov"}},
    {"sender of one letter", {.sender = "á"}},
    {"sender and a pair", {.sender = "Čierny", .words = {"ab"}}},
    {"a pair within dates", {.words = {"ab"}, .date_from = "2024-03-01", .date_to = "2024-06-30"}},
    {"a letter, unread", {.words = {"č"}, .unread = true}},
    {"a pair with attachments", {.words = {"zo"}, .with_attachments = true}},
};

TEST_F(SearchWordsTest, SameRowsAsTheStatementForEveryKindOfWord) {
  for (uint16_t limit : {uint16_t{3}, uint16_t{300}}) {
    for (auto [what, q] : kWordCases) {
      q.limit = limit;
      auto want = reference(q);
      EXPECT_EQ(searched(q), want) << what << ", limit " << limit;
      if (limit == 300) {
        // Both ways of narrowing by every criterion, whichever the search would choose.
        EXPECT_EQ(reference(q, SearchPlan::Candidates), want) << what;
        EXPECT_EQ(reference(q, SearchPlan::Newest), want) << what;
      }
    }
  }
  // The table finds a crowd for a common pair, so it proves something.
  EXPECT_EQ(searched({.words = {"ab"}, .limit = 300}).size(), 300u);
  EXPECT_EQ(searched({.words = {"zo", "qx"}}), Keys{});
}

}  // namespace
}  // namespace tarvion
