// The kept folder list and what the listing answers for each outcome of the server's.
#include "mail/kept_folders.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

FolderInfo folder(std::string name, std::string role = {}, uint32_t unread = 0) {
  FolderInfo f;
  f.display = name;
  f.name = std::move(name);
  f.delimiter = ".";
  f.role = std::move(role);
  f.unread = unread;
  f.total = unread + 3;
  return f;
}

struct KeptFolders : ::testing::Test {
  testing::TempDir tmp{"kept-folders"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  // Stored out of the folder order on purpose: the list comes back as it was given.
  const std::vector<FolderInfo> listed{folder("INBOX", "INBOX", 2), folder("Zmluvy"), folder("Archív", "Archive"),
                                       folder("&AQ0-asopisy")};
};

TEST_F(KeptFolders, TheLastListStaysPerAccountInItsOrder) {
  EXPECT_TRUE(kept_folder_list(store, "a")->empty());
  ASSERT_TRUE(keep_folder_list(store, "a", {folder("Staré")}));
  ASSERT_TRUE(keep_folder_list(store, "a", listed));
  ASSERT_TRUE(keep_folder_list(store, "b", {folder("INBOX", "INBOX")}));
  EXPECT_EQ(*kept_folder_list(store, "a"), listed);
  EXPECT_EQ(*kept_folder_list(store, "b"), std::vector<FolderInfo>{folder("INBOX", "INBOX")});
}

CoreError failure(ErrorId id) { return kinded_error(CoreErrorKind::Imap, id, "said"); }

// Out of reach means the server could not be talked to; what it answered (a refused login,
// a reply it could not give) is the answer whatever was kept.
TEST_F(KeptFolders, TheKeptListStandsInOnlyWhileTheServerIsOutOfReach) {
  ASSERT_TRUE(folder_listing(store, "a", listed));
  struct Case {
    ErrorId id;
    bool kept;
  } cases[] = {{ErrorId::Refused, true},
               {ErrorId::TimedOut, true},
               {ErrorId::Dropped, true},
               {ErrorId::Unreachable, true},
               {ErrorId::Unresolvable, true},
               {ErrorId::LoginRefused, false},
               {ErrorId::CertificateRefused, false},
               {ErrorId::ImapFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(error_kind_wire(c.id));
    auto answer = folder_listing(store, "a", std::unexpected(failure(c.id)));
    ASSERT_EQ(answer.has_value(), c.kept);
    if (!c.kept) {
      EXPECT_EQ(answer.error().id, c.id);
      continue;
    }
    EXPECT_EQ(answer->rows, listed);
    ASSERT_TRUE(answer->offline);
    EXPECT_EQ(answer->offline->id, c.id);
  }
  // An account that never listed has nothing to stand in.
  auto none = folder_listing(store, "b", std::unexpected(failure(ErrorId::Refused)));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().id, ErrorId::Refused);
}

TEST_F(KeptFolders, AFreshListIsAnsweredAndKept) {
  auto answer = folder_listing(store, "a", listed);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rows, listed);
  EXPECT_FALSE(answer->offline);
  EXPECT_EQ(*kept_folder_list(store, "a"), listed);
}

}  // namespace
}  // namespace tarvion
