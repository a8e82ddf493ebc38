/*
 * Checks how folder names are read against two namespace layouts, one keeping the user's folders
 * below "INBOX." and one keeping them at the top. The tables cover sorting a listed name into a
 * space and building the name for a folder to be made. The last test feeds spaces into role
 * filling and then into the choice of the sent folder.
 */
#include "mail/folder_namespace.hpp"

#include <gtest/gtest.h>

#include "mail/imap_client_append.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {
namespace {

using D = imap::NamespaceDescriptor;

// The lists are personal, other users' and shared, in that order. The empty shared prefix takes
// whatever the other two do not match, so a top-level "Spam" is shared here.
const imap::Namespaces kCyrus{{D{"INBOX.", "."}}, {D{"user.", "."}}, {D{"", "."}}};
// Here the empty prefix is the personal one, so "Shared/" has to win over it although both match.
const imap::Namespaces kDovecot{{D{"", "/"}}, {}, {D{"Shared/", "/"}}};

// A prefix without its closing delimiter still counts, as "user" and "Shared" show, and INBOX
// matches in any letter case.
TEST(FolderNamespace, SpaceOfEachListedName) {
  struct Row {
    const imap::Namespaces* ns;
    const char* name;
    std::string_view space;
  } rows[] = {
      {&kCyrus, "INBOX", kPersonalSpace},        {&kCyrus, "inbox", kPersonalSpace},
      {&kCyrus, "INBOX.Sent", kPersonalSpace},   {&kCyrus, "Inbox.Drafts", kPersonalSpace},
      {&kCyrus, "Spam", kSharedSpace},           {&kCyrus, "user.druhy.Junk", kOtherUsersSpace},
      {&kCyrus, "user", kOtherUsersSpace},       {&kDovecot, "Junk", kPersonalSpace},
      {&kDovecot, "Shared/tim/Spam", kSharedSpace}, {&kDovecot, "Shared", kSharedSpace},
  };
  for (const Row& r : rows) EXPECT_EQ(folder_space(*r.ns, r.name), r.space) << r.name;
}

// A wanted "/" becomes the server's delimiter, and a name already below the prefix does not get it
// twice.
TEST(FolderNamespace, FoldersTheProgramMakesGoBelowThePersonalPrefix) {
  struct Row {
    const imap::Namespaces* ns;
    const char* wanted;
    const char* name;
  } rows[] = {
      {&kCyrus, "Sent", "INBOX.Sent"},          {&kCyrus, "Odlozene", "INBOX.Odlozene"},
      {&kCyrus, "Spam", "INBOX.Spam"},          {&kCyrus, "Projekty/2024", "INBOX.Projekty.2024"},
      {&kCyrus, "INBOX.Trash", "INBOX.Trash"},  {&kCyrus, "INBOX", "INBOX"},
      {&kCyrus, "user.druhy.Junk", "INBOX.user.druhy.Junk"},
      {&kDovecot, "Junk", "Junk"},              {&kDovecot, "Projekty/2024", "Projekty/2024"},
  };
  for (const Row& r : rows) EXPECT_EQ(personal_folder_name(*r.ns, r.wanted), r.name) << r.wanted;
}

TEST(FolderNamespace, RolesOnlyForTheUsersOwnFolders) {
  auto row = [](std::string name, std::string space, std::string role = "") {
    FolderInfo f;
    f.name = f.display = std::move(name);
    f.space = std::move(space);
    f.role = std::move(role);
    f.delimiter = ".";
    return f;
  };
  std::vector<FolderInfo> rows{row("INBOX", "personal", "INBOX"), row("Spam", "shared"),
                               row("user.druhy.Trash", "other"), row("INBOX.Koncepty", "personal")};
  fill_roles_by_name(rows);
  EXPECT_EQ(rows[1].role, "");
  EXPECT_EQ(rows[2].role, "");
  EXPECT_EQ(rows[3].role, "Drafts");
  // A fresh account: the shared folder beside INBOX does not stop the sent folder from
  // going below INBOX.
  SentFolderChoice choice = choose_sent_folder(rows);
  EXPECT_EQ(choice.name, "INBOX.Sent");
  EXPECT_TRUE(choice.create);
}

}  // namespace
}  // namespace tarvion
