/*
 * Runs contact search from a cached copy against the SQL statement it must agree with. Each
 * fixture test opens its own store, loads rows per source through put(), and same() runs one query
 * both ways and compares the whole results. Fixed hit counts stand beside that, since two equal
 * answers could both be wrong. The store then changes while cache_ lives on, so a stale copy would
 * show.
 */
#include "store/contact_search_cache.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// LIKE folds case for ASCII letters only: %nov% finds NOVÁK, but %novák% does not, as á and Á stay
// different. The underscore takes a character, not a byte, so a_c matches the two-byte á and a__c
// fails.
TEST(LikeMatch, AsSqliteLikeReadsIt) {
  struct Case {
    std::string_view pattern, text;
    bool match;
  } cases[] = {
      {"%nov%", "Ján NOVÁK", true}, {"%novák%", "Ján NOVÁK", false}, {"%NOVÁK%", "Ján NOVÁK", true},
      {"%%", "", true},             {"%a_c%", "xAbCx", true},        {"%a_c%", "aác", true},  // "_" is one character
      {"%a__c%", "aác", false},     {"a%c", "abc", true},            {"a%c", "abcd", false},
      {"%5%0%", "+421 905 000", true}, {"%[%", "[\"Firma\"]", true}, {"_", "ľ", true},
      {"%ab%", "aab", true},        {"%aab%", "aaab", true},        {"", "", true}, {"", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(like_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

class ContactSearchCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = open_store(dir_.path() / "t.sqlite");
    ASSERT_TRUE(s);
    store_ = *s;
  }
  void put(std::string_view source, std::vector<ContactEntry> rows) { ASSERT_TRUE(replace_contacts(store_, source, rows)); }
  // The copy answers what the statement answers.
  void same(std::string_view q, uint32_t limit, bool all) {
    auto want = contact_search(store_, q, limit, all);
    auto got = cache_.search(store_, q, limit, all);
    // A failed ASSERT leaves only this helper, before the dereferences below; the caller's loop
    // goes on with its next query.
    ASSERT_TRUE(want && got) << q;
    EXPECT_EQ(*got, *want) << "q=" << q << " limit=" << limit << " all=" << all;
  }
  testing::TempDir dir_{"contact-cache"};
  Store store_;
  ContactSearchCache cache_;
};

TEST_F(ContactSearchCacheTest, AnswersWhatTheStatementAnswersAndFollowsEveryChange) {
  // Edge rows: k4's last field is not JSON, and k1 and k3 hold a literal _ and %, which are also
  // wildcards.
  put("kabrix", {{"k1", "Ján Novák", "jan@firma.sk", "+421 900 111", "Firma", "šéf", R"(["Firma","Druhá_firma"])"},
                 {"k2", "novák peter", "", "0905", "", "", "[]"},
                 {"k3", "Zuzana Ľubá", "zuzana@x.sk", "", "Iná 100% s.r.o.", "", R"(["Iná 100% s.r.o."])"},
                 {"k4", "Adam", "adam@x.sk", "", "", "", "nie je json"},
                 {"k5", "ádam", "adam2@x.sk", "", "", "", "[]"},
                 {"k6", "Eva Šimková", "eva@x.sk", "", "Šťastný a syn", "", R"(["Šťastný a syn"])"},
                 {"k7", "ĽUBOMÍR Kráľ", "lubo@x.sk", "", "", "", "[]"}});
  put("dav:1", {{"d1", "Bohuš", "bohus@x.sk", "", "", "", "[]"}});
  // Limit 2 can cut an answer short, while 8 equals the rows seeded (seven and one) and cuts none.
  for (std::string_view q : {"", " ", " ján ", "NOV", "novák", "novak", "[", "%", "_", "100%", "a_a", "x.sk", "09",
                             "Druhá_", "ľ", "Ľ", "zzz", "simkova", "ŠIMK", "stastny", "šťastný", "ľubomír", "lubo%kral",
                             "s_mk"})
    for (bool all : {false, true})
      for (uint32_t limit : {0u, 2u, 8u}) same(q, limit, all);

  // Folded on both sides: case and accents, as mail search folds them.
  struct Found {
    // For example, "novak" finds k1 and k2, and "s_mk" finds only Šimková, folded to "simkova".
    std::string_view q;
    size_t n;
  } found[] = {{"simkova", 1}, {"ŠIMK", 1}, {"stastny", 1}, {"šťastný", 1}, {"ľubomír", 1}, {"LUBOMIR", 1},
               {"lubo%kral", 1}, {"novak", 2}, {"s_mk", 1}, {"zzz", 0}};
  for (const auto& f : found) EXPECT_EQ(cache_.search(store_, f.q, 8, true)->size(), f.n) << f.q;

  // Every writer is seen: the import, a raw statement, and a rolled-back one is not.
  EXPECT_EQ(cache_.search(store_, "Bohuš", 8, false)->size(), 1u);
  put("dav:1", {});
  ASSERT_TRUE(cache_.refresh(store_));
  EXPECT_TRUE(cache_.search(store_, "Bohuš", 8, false)->empty());
  {
    auto lk = store_.lock();
    // No refresh() follows this update, so search() itself has to notice the change.
    ASSERT_TRUE(lk->execute("UPDATE contacts SET name = 'Cyril' WHERE id = 'k4'"));
  }
  same("Cyril", 8, false);
  EXPECT_EQ(cache_.search(store_, "Cyril", 8, false)->size(), 1u);
  {
    auto lk = store_.lock();
    ASSERT_TRUE(lk.conn().exec_batch("BEGIN; DELETE FROM contacts; ROLLBACK;"));
  }
  same("", 8, true);
  // Seven rows remain: the eight seeded less d1, which the empty import of dav:1 removed.
  EXPECT_EQ(cache_.search(store_, "", 8, true)->size(), 7u);
}

// A name stored decomposed (NFD, as some desktop address books write it) and one stored
// composed are found by the same name typed either way, or without its accents.
TEST_F(ContactSearchCacheTest, ComposedAndDecomposedNamesMatchEitherWay) {
  const std::string nfc = "Žofia Ďurčeková", nfd = "Z\u030Cofia D\u030Curc\u030Ceko\u0301va";
  put("dav:1", {{"c", nfc, "c@x.sk", "", "", "", "[]"}, {"d", nfd, "d@x.sk", "", "", "", "[]"}});
  for (const std::string& q : {nfc, nfd, std::string("zofia durcekova"), std::string("Ďurč"),
                               std::string("D\u030Curc\u030C"), std::string("ZOFIA")}) {
    auto got = cache_.search(store_, q, 8, true);
    ASSERT_TRUE(got) << q;
    EXPECT_EQ(got->size(), 2u) << q;
    same(q, 8, true);
  }
}

}  // namespace
}  // namespace tarvion
