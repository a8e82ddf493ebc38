// Every decision on what went wrong follows the kind of the failure's row: the window's (the
// kind on the wire), the folder list's (keep what the server last gave while it is out of
// reach), the search filler's (wait for a store another holder has) and the dispatch's (write
// a fault of the program's own to stderr), whatever row it is.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dispatch.hpp"
#include "mail/kept_folders.hpp"
#include "store/filler_retry.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::app {
namespace {

TEST(DecidedKinds, EachDecisionFollowsTheRowsKind) {
  testing::TempDir tmp{"decided-kinds"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  FolderInfo inbox;
  inbox.name = inbox.display = "INBOX";
  ASSERT_TRUE(folder_listing(store, "a", std::vector<FolderInfo>{inbox}));

  std::set<ErrorKind> met;
  for (const ErrorKindRow& r : error_kind_rows()) {
    SCOPED_TRACE(r.wire);
    const CoreError e = kinded_error(CoreErrorKind::Other, r.id, "said");
    const ErrorKind kind = decided_kind(e);
    met.insert(kind);

    const Json answer = Json::parse(answer_text(failed(e)));
    EXPECT_EQ(answer["kind"].get<std::string>(), error_kind_name(kind));
    EXPECT_EQ(answer["text_id"].get<std::string>(), r.wire);

    auto listing = folder_listing(store, "a", std::unexpected(e));
    EXPECT_EQ(listing.has_value(), kind == ErrorKind::OutOfReach);

    // Tarvion's own fault is kept where a report finds it, naming the command; nothing else is.
    EXPECT_EQ(program_fault_line("sync_folder", failure_of(e)).empty(), kind != ErrorKind::ProgramFault);

    FillerRetry retry;
    bool on = true;
    for (int i = 0; i < 4; ++i) on = retry.goes_on(std::unexpected(e));
    EXPECT_EQ(on, kind == ErrorKind::InUse);
  }
  // Every kind is some row's: a kind no row has would be a decision nothing reaches.
  EXPECT_EQ(met.size(), std::size(kErrorKindNames));
}

}  // namespace
}  // namespace tarvion::app
