/*
 * Checks the message search at two levels: first the SQL text and bound values that
 * build_search_statement makes, with no database involved, then the UIDs that search_messages
 * returns from a seeded cache. The fixture seeds the sample before each test, after the base
 * fixture has set up the store. Results are compared as whole UID lists, so the tests pin the
 * order of the hits as well as which messages match.
 */
#include "store/store_search.hpp"

#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"

namespace tarvion {
namespace {

using testing::header;
using testing::uids_of;
using Uids = std::vector<uint32_t>;

TEST(SearchStatement, PlaceholdersFollowTheValues) {
  auto s = build_search_statement({.sender = " Ján ",
                                   .words = {"Faktúra", "  ", "zmluva"},
                                   .date_from = "2024-05-01",
                                   .date_to = "2024-05-31",
                                   .limit = 300});
  // Two values for the sender, seven for each of the two words that are not blank, two dates and
  // the limit: 2 + 14 + 2 + 1 = 19. The blank word takes no placeholder, so the numbering runs on
  // without a gap.
  ASSERT_EQ(s.values.size(), 19u);
  EXPECT_EQ(s.values[0], "%jan%");
  EXPECT_EQ(s.values[1], "%jan%");
  for (int i = 2; i < 9; ++i) EXPECT_EQ(s.values[i], "%faktura%");
  for (int i = 9; i < 16; ++i) EXPECT_EQ(s.values[i], "%zmluva%");
  EXPECT_EQ(s.values[18], "300");
  EXPECT_NE(s.sql.find("(bezdia(m.from_name) LIKE ?1 OR bezdia(m.from_email) LIKE ?2)"), std::string::npos);
  EXPECT_NE(s.sql.find("(bezdia(m.subject) LIKE ?3 OR "), std::string::npos);
  EXPECT_NE(s.sql.find("bezdia(COALESCE(b.att_names,'')) LIKE ?16)"), std::string::npos);
  EXPECT_NE(s.sql.find(" AND substr(m.date,1,10) >= ?17 AND substr(m.date,1,10) <= ?18 ORDER BY m.date DESC "
                       "LIMIT ?19"),
            std::string::npos);
  EXPECT_EQ(s.sql.find('|'), std::string::npos);
}

TEST(SearchStatement, BlankAndEmptyCriteriaAddNothingButBlankDatesAreBound) {
  auto bare = build_search_statement({});
  auto blank = build_search_statement({.sender = " \t", .words = {" ", ""}, .date_from = "", .date_to = ""});
  EXPECT_EQ(blank.sql, bare.sql);
  EXPECT_EQ(blank.values, std::vector<std::string>{"100"});

  // Only an empty date is left out; one made of spaces is bound as it stands, unlike a blank
  // sender or word. The 100 is the limit used when none is given.
  auto spaced = build_search_statement({.date_from = "  "});
  EXPECT_EQ(spaced.values, (std::vector<std::string>{"  ", "100"}));
}

class SearchTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    testing::seed_search_sample(store_);
  }

  Uids found(const MessageSearch& q) {
    auto r = search_messages(store_, q);
    EXPECT_TRUE(r) << (r ? "" : r.error().text);
    // No expected list holds 999, so a failed search cannot pass for one that found nothing.
    return r ? uids_of(*r) : Uids{999};
  }
};

TEST_F(SearchTest, NoCriteriaGivesTheNewestOfEveryAccount) {
  // Dates sort descending as text, so the undated message 4 comes last.
  EXPECT_EQ(found({}), (Uids{5, 1, 2, 3, 4}));
  EXPECT_EQ(found({.limit = 2}), (Uids{5, 1}));
  auto r = search_messages(store_, {.limit = 1});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].account_id, "acc-2");
  EXPECT_EQ((*r)[0].folder, "Archív");
}

TEST_F(SearchTest, WordsAndSenderFoldCaseAndAccents) {
  EXPECT_EQ(found({.words = {"Faktúra"}}), (Uids{1, 2}));  // subject FAKTURA, body text faktura
  EXPECT_EQ(found({.sender = "Ján"}), (Uids{5, 1, 3, 4}));
  EXPECT_EQ(found({.sender = "VESELA"}), Uids{2});
  EXPECT_EQ(found({.words = {"faktura", "pozvanka"}}), Uids{2});  // every word must occur
}

TEST_F(SearchTest, BodyMarkupAndAttachmentNamesCountOnlyWhenCached) {
  EXPECT_EQ(found({.words = {"zlava"}}), Uids{2});     // inside the HTML markup
  EXPECT_EQ(found({.words = {"vykaz_maj"}}), Uids{3});  // only in an attachment name
  EXPECT_EQ(found({.words = {"dobry den"}}), (Uids{5, 1, 2, 3, 4}));  // the snippet, with or without a body
  EXPECT_EQ(found({.words = {"ahoj"}}), Uids{2});
}

TEST_F(SearchTest, DaysCompareTheStoredDateInclusively) {
  // Only the first ten characters of the stored date are compared, so any time on 31 May still
  // falls within the last day.
  EXPECT_EQ(found({.date_from = "2024-05-01", .date_to = "2024-05-31"}), (Uids{1, 2}));
  EXPECT_EQ(found({.date_from = "2024-05-01"}), (Uids{5, 1, 2}));  // the undated one fails a first day
  EXPECT_EQ(found({.date_to = "2024-04-30"}), (Uids{3, 4}));       // and meets every last day
}

TEST_F(SearchTest, SwitchesAndWildcards) {
  EXPECT_EQ(found({.unread = true}), (Uids{5, 1, 3, 4}));
  EXPECT_EQ(found({.with_attachments = true}), Uids{3});
  EXPECT_EQ(found({.words = {"2024_06"}}), Uids{5});
  EXPECT_EQ(found({.words = {"spr_va"}}), Uids{5});  // an underscore matches any one character
  // A percent sign in a word matches any run of characters, because it reaches the LIKE pattern
  // unescaped.
  EXPECT_EQ(found({.words = {"fak%5"}}), Uids{1});
  EXPECT_EQ(found({.sender = "x|y", .words = {"a|b"}}), Uids{});
}

}  // namespace
}  // namespace tarvion
