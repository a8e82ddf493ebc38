#include "dav/collection_report.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

// The notice names the item by its title, else its href, and what was left out in words a
// user reads, each once.
TEST(ShedNotice, NamesTheItemAndWhatWasLeftOut) {
  struct Case {
    StreamedValue item;
    std::string_view want;
  } cases[] = {
      {{"/k/1.ics", "BEGIN:VEVENT\nSUMMARY:Porada\\, tím\nEND:VEVENT", {"ATTACH"}},
       "„Porada, tím“ má viac ako 1 MiB, načítané bez prílohy"},
      {{"/k/2.ics", "BEGIN:VEVENT\nSUMMARY: \nEND:VEVENT", {"X-ALT-DESC", "DESCRIPTION", "IMAGE"}},
       "„/k/2.ics“ má viac ako 1 MiB, načítané bez popisu, obrázka"},
      {{"/k/3.ics", "BEGIN:VEVENT\nSUMMARY:Ročný plán\nEND:VEVENT", {"ATTACH", "EXDATE"}},
       "„Ročný plán“ má viac ako 1 MiB, načítané bez prílohy, EXDATE"},
  };
  for (const auto& c : cases) EXPECT_EQ(shed_notice(c.item, "SUMMARY"), c.want) << c.item.href;
}

}  // namespace
}  // namespace tarvion
