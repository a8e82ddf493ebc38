// The word tables' pieces and queries, and the way a search takes while rows are missing
// from the index.
#include "store/search_word_docs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "store/search_index.hpp"
#include "store/store_messages.hpp"
#include "store/store_search.hpp"
#include "store/tests/cache_fixture.hpp"

namespace tarvion {
namespace {

std::vector<std::string> sorted_pieces(std::string_view folded) {
  std::istringstream in(word_pieces(folded));
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WordPieces, EveryEndingOfEveryWordOnce) {
  using V = std::vector<std::string>;
  EXPECT_EQ(sorted_pieces("abc abc, bc"), (V{"abc", "bc", "c"}));
  EXPECT_EQ(sorted_pieces("ťa-2\nx_y"), (V{"2", "a", "x", "y", "ťa"}));
  EXPECT_EQ(sorted_pieces("%&;."), V{});
  // Cut to a piece's worth of characters, at a character's border.
  EXPECT_EQ(sorted_pieces("ččččččččččččč").front(), "č");
  EXPECT_EQ(sorted_pieces("ččččččččččččč").back(), "čččččččččččč");
  EXPECT_EQ(sorted_pieces("ččččččččččččč").size(), kWordPieceChars);
}

TEST(WordQuery, OnlyWordCharacters) {
  EXPECT_EQ(word_query("bystrik"), "\"bystrik\"*");
  EXPECT_EQ(word_query("účet2024"), "\"účet2024\"*");
  EXPECT_EQ(word_query("superdlheslovoktore"), "\"superdlheslo\"*");
  EXPECT_EQ(word_query("č"), "\"č\"*");
  EXPECT_EQ(word_query("byst"), "\"byst\"*");
  for (const char* not_whole : {"", "a b", "fak%ra", "2024_06", "jan.novak", "\"citat\"", "a\nb", "\xff\xfe\xfd"})
    EXPECT_FALSE(word_query(not_whole)) << not_whole;
}

// While rows are missing from the index (a sync has just written them), a word with more
// candidates than the limit is looked up by its candidates: walking the messages newest
// first would read nearly all of them when the index holds few of the rows yet.
TEST(SearchWhileIndexing, ManyCandidatesAreLookedUpNotWalked) {
  testing::TempDir dir("search-missing-rows");
  auto s = open_store(dir.path() / "tarvion.sqlite");
  ASSERT_TRUE(s);
  auto rows = testing::headers_a_second_apart(60, [](uint32_t uid) { return uid % 3 ? "Správa" : "Faktúra"; });
  ASSERT_TRUE(upsert_headers(*s, "acc-1", "INBOX", rows));
  testing::fill_search_index(*s);
  const MessageSearch q{.words = {"faktura"}, .limit = 5};
  auto whole = find_messages(*s, q);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->plan, SearchPlan::Newest);
  // The rows stay missing from the index while the search is made: the background filler
  // would otherwise index them whenever it looks again (a quarter of a second after it found
  // nothing), on a busy machine before the search.
  auto hold = s->hold_filler();
  auto later = testing::headers_a_second_apart(70, [](uint32_t uid) { return uid % 3 ? "Správa" : "Faktúra"; });
  later.erase(later.begin(), later.begin() + 60);
  ASSERT_TRUE(upsert_headers(*s, "acc-2", "INBOX", later));
  auto missing = find_messages(*s, q);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->plan, SearchPlan::Candidates);
  EXPECT_FALSE(missing->index_incomplete);
  EXPECT_EQ(testing::uids_of(missing->rows), (std::vector<uint32_t>{69, 66, 63, 60, 57}));
}

}  // namespace
}  // namespace tarvion
