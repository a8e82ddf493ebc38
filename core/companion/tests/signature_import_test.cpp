// Merging the platform's signatures into the document's list, without the platform.
#include "companion/signature_import.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

// The default HTML is the same text the prepared rows below hold, so those cases differ by name or
// id alone.
KabrixPodpis podpis(int64_t id, std::string nazov, std::string firma = "", std::string html = "<p>x</p>") {
  return {.id = id, .nazov = std::move(nazov), .firma = std::move(firma), .html = std::move(html)};
}

// The clock is fixed at 1000, so the ids can be checked exactly; all three rows are made within
// that one millisecond.
TEST(KabrixSignatureMerge, NewIdsMadeInOnePassNeverCollide) {
  std::vector<Signature> list{{.id = "own", .name = "Moja", .source = "KABRIX:1"}};
  ASSERT_TRUE(merge_kabrix_signatures(list, {podpis(1, "A"), podpis(2, "B", "Beta"), podpis(3, "C")}, 1000));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "Moja");  // another letter case is the user's own
  EXPECT_EQ(list[1].id, "1000");
  EXPECT_EQ(list[2].id, "1001");
  EXPECT_EQ(list[3].id, "1002");
  EXPECT_EQ(list[2].name, "B — Beta");
  EXPECT_EQ(list[3].source, "kabrix:3");
}

TEST(KabrixSignatureMerge, KeepsIdAndDefaultsOfAChangedSignatureAndDropsMissingOnes) {
  std::vector<Signature> list{{.id = "s1", .name = "Stará", .source = "kabrix:1", .html = "<p>x</p>", .default_for = {"acc"}},
                              {.id = "s2", .name = "Preč", .source = "kabrix:2", .html = "<p>x</p>"}};
  // Row 1 is renamed in place, which keeps its id and default account, and row 2 goes because the
  // reply lacks it.
  ASSERT_TRUE(merge_kabrix_signatures(list, {podpis(1, "Nová")}, 5));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "s1");
  EXPECT_EQ(list[0].name, "Nová");
  EXPECT_EQ(list[0].default_for, std::vector<std::string>{"acc"});
  // The same reply at a later time must report no change, which also needs cleaning the same HTML
  // twice to give the same text.
  EXPECT_FALSE(merge_kabrix_signatures(list, {podpis(1, "Nová")}, 6));
}

// The first row is appended as "Prvý"; the second finds it by the source "kabrix:4" and renames
// it.
TEST(KabrixSignatureMerge, TwoRowsWithOneIdMakeOneSignatureOfTheLater) {
  std::vector<Signature> list;
  ASSERT_TRUE(merge_kabrix_signatures(list, {podpis(4, "Prvý"), podpis(4, "Druhý")}, 7));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Druhý");
  // An empty reply removes every platform row, and a removal alone counts as a change.
  EXPECT_TRUE(merge_kabrix_signatures(list, {}, 8));
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace tarvion
