/*
 * Covers the client's folder handling from the bottom up: names converted between UTF-8 and
 * modified UTF-7, classes read from names, roles and sorting, then whole listing, creating and
 * failed-select exchanges. Those exchanges run on testing::scripted_session, which gets the
 * server's replies in advance and keeps what the client sent for written(). The replies carry
 * fixed tags (a1, a2, ...), so a command added, dropped or moved puts the client out of step with
 * its script.
 */
#include <gtest/gtest.h>

#include "mail/tests/imap_script.hpp"
#include "mail/imap_client_folders.hpp"

namespace tarvion {
namespace {

// Between "&" and "-" stand UTF-16 units in base64. "AWE" is 000000 010110 000100: sixteen bits
// make 0x0161, "š", and the two left over are zero. "AX5" leaves 01 over, so it is shown as sent.
// "&2D0-" holds the lone surrogate 0xD83D and gives U+FFFD, while "&2D3eAA-" holds a full pair.
TEST(FolderNames, ModifiedUtf7Decoding) {
  const std::pair<const char*, const char*> rows[] = {
      {"Ko&AWE-ek", "Košek"},     {"A&-B", "A&B"},     {"R&AOk-sum&AOk-", "Résumé"}, {"Bad&AB", "Bad&AB"},
      {"&2D3eAA-", "\U0001F600"}, {"&2D0-", "\uFFFD"}, {"Ko&AW!E-", "Koš"},          {"INBOX", "INBOX"},
      {"Odlo&AX4-en&AOk-", "Odložené"}, {"Koncepty", "Koncepty"}, {"&-", "&"}, {"&AX4BfgF+-", "žžž"},
      // UTF-8 from a server that sends it unencoded stays as it is.
      {"Odložené/&AWE-", "Odložené/š"},
      // Not modified UTF-7: shifted ASCII ("a"), bits left over, a half unit; shown as sent.
      {"x&AGE-y", "x&AGE-y"}, {"&AX5-", "&AX5-"}, {"&AX-", "&AX-"}, {"a&AX4-&AGE-", "až&AGE-"},
  };
  for (auto [raw, shown] : rows) EXPECT_EQ(decode_folder_name(raw), shown) << raw;
}

// Encoding must be undone exactly by decoding, since the server's name and the shown name both
// stay in use. Neighbouring non-ASCII letters share one run: "žžž" is "&AX4BfgF+-", not three
// runs. A control character such as \x01 is encoded as well.
TEST(FolderNames, EncodingRoundTripsAndLeavesAsciiAlone) {
  for (const char* name : {"Kôš", "Odoslaná pošta", "A&B", "Résumé/2024", "\U0001F600 smajlík", "Plain", "&",
                           "Odložené", "Koncepty", "\U0001F4C1 Projekty/\U0001F600", "tab\there", ""})
    EXPECT_EQ(decode_folder_name(encode_folder_name(name)), name) << name;
  const std::pair<const char*, const char*> encoded[] = {
      {"Koš", "Ko&AWE-"}, {"Odložené", "Odlo&AX4-en&AOk-"}, {"&", "&-"}, {"Koncepty", "Koncepty"},
      {"\U0001F600", "&2D3eAA-"}, {"a\x01", "a&AAE-"}, {"žžž", "&AX4BfgF+-"}};
  for (auto [name, raw] : encoded) EXPECT_EQ(encode_folder_name(name), raw) << name;
  EXPECT_EQ(folder_name_for_server("Koš"), "Ko&AWE-");
  EXPECT_EQ(folder_name_for_server("Ko&AWE-"), "Ko&AWE-");  // already a raw name
}

// Only the last level counts, and both "/" and "." separate levels. "Sent/" has an empty last
// level and so no class. A near match is not enough: "Košík" gets none although "Kôš" is Trash.
TEST(FolderNames, ClassByLastLevel) {
  const std::pair<const char*, const char*> rows[] = {
      {"Sent Items", "Sent"},    {"INBOX.Sent", "Sent"},       {"Odoslaná pošta", "Sent"}, {"Koncepty", "Drafts"},
      {"Deleted Messages", "Trash"}, {"Kôš", "Trash"},         {"Košík", ""},              {"Nevyžiadaná pošta", "Junk"},
      {"Archív", "Archive"},     {"Junk E-mail", "Junk"},      {"Odlozene", "Snoozed"},    {"Projekty/Sent", "Sent"},
      {"Sent/", ""},             {"Bin", "Trash"},             {"Faktúry", ""},
  };
  for (auto [name, cls] : rows) EXPECT_EQ(folder_name_class(name), cls) << name;
}

// Builds a LIST entry with "/" as delimiter; each attribute goes in as an Extension holding its
// text with the backslash.
imap::ListEntry entry(std::string name, std::vector<std::string> attrs = {}) {
  imap::ListEntry e;
  e.name = std::move(name);
  e.delimiter = "/";
  for (auto& a : attrs) e.attributes.push_back({imap::NameAttribute::Kind::Extension, a});
  return e;
}

// The server's attribute outranks the name, so "Outbox" marked \Sent is Sent. INBOX is recognised
// in other letter case, and \Flagged gives no role.
TEST(FolderRoles, AttributesFirstThenNames) {
  EXPECT_EQ(folder_role_from_entry(entry("Inbox")), "INBOX");
  EXPECT_EQ(folder_role_from_entry(entry("Outbox", {"\\HasNoChildren", "\\Sent"})), "Sent");
  EXPECT_EQ(folder_role_from_entry(entry("X", {"\\Flagged"})), "");
  EXPECT_EQ(folder_role_from_entry(entry("X", {"\\All"})), "All");

  // Fields in order: the server's name, the shown name, the delimiter and the role.
  std::vector<FolderInfo> rows = {{"Outbox", "Outbox", "/", "Sent"}, {"Sent", "Sent", "/", ""},
                                  {"Trash", "Trash", "/", ""},      {"Deleted", "Deleted", "/", ""},
                                  {"INBOX.Drafts", "INBOX.Drafts", ".", ""}, {"Odlozene", "Odlozene", "/", ""}};
  fill_roles_by_name(rows);
  EXPECT_EQ(rows[1].role, "");  // Sent is taken by the attribute already
  // Trash gets its role from its name; the later row "Deleted" stays without one.
  EXPECT_EQ(rows[2].role, "Trash");
  EXPECT_EQ(rows[3].role, "");
  EXPECT_EQ(rows[4].role, "Drafts");
  EXPECT_EQ(rows[5].role, "Snoozed");
}

// Folders with a ranked role come first. All has no rank of its own, so "All Mail" is sorted by
// name among the plain folders, between "A" and "b".
TEST(FolderOrder, RanksThenLowerCasedNames) {
  std::vector<FolderInfo> rows = {
      {"b", "b", "/", ""},          {"Trash", "Trash", "/", "Trash"}, {"All Mail", "All Mail", "/", "All"},
      {"A", "A", "/", ""},          {"Junk", "Junk", "/", "Junk"},    {"Odlozene", "Odlozene", "/", "Snoozed"},
      {"Archive", "Archive", "/", "Archive"}, {"Sent", "Sent", "/", "Sent"}, {"Drafts", "Drafts", "/", "Drafts"},
      {"INBOX", "INBOX", "/", "INBOX"},
  };
  sort_folder_rows(rows);
  std::vector<std::string> names;
  for (auto& r : rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"INBOX", "Drafts", "Sent", "Archive", "Odlozene", "Junk", "Trash", "A",
                                             "All Mail", "b"}));
  // sort_folders_by_rank compares ranks alone and keeps the given order among equals: "z" stays
  // before "a", where sort_folder_rows would swap them.
  std::vector<FolderInfo> by_rank = {{"z", "z", "/", ""}, {"Trash", "Trash", "/", "Trash"}, {"a", "a", "/", ""}};
  sort_folders_by_rank(by_rank);
  EXPECT_EQ(by_rank[1].name, "z");
  EXPECT_EQ(by_rank[2].name, "a");
}

// One LIST is followed by one STATUS for each row kept, so Projekty costs no command. A refused
// STATUS must not lose the folder or the rest of the list: a4 is answered NO and its row stays
// with zero counts. The untagged "* OK progress" before a3 completes is passed over.
TEST(FolderList, NoselectSkippedAndRefusedStatusCountsZero) {
  auto sc = testing::scripted_session(
      "* NAMESPACE ((\"\" \"/\")) NIL ((\"Zdielane/\" \"/\"))\r\na1 OK\r\n"
      "* LIST (\\Noselect \\HasChildren) \"/\" Projekty\r\n"
      "* LIST (\\HasNoChildren) \"/\" INBOX\r\n"
      "* LIST (\\NoSelect) \"/\" Ko&AWE-\r\n"
      "* LIST (\\Junk) \"/\" Zdielane/Spam\r\n"
      "a2 OK done\r\n"
      "* STATUS INBOX (UNSEEN 2 MESSAGES 5)\r\n* OK progress\r\na3 OK\r\n"
      "a4 NO no such folder\r\n"
      "* STATUS Zdielane/Spam (UNSEEN 1 MESSAGES 1)\r\na5 OK\r\n");
  auto rows = session_list_folders(sc.session);
  ASSERT_TRUE(rows) << core_error_display(rows.error());
  ASSERT_EQ(rows->size(), 3u);
  // The two numbers are unseen, then all messages, as in UNSEEN 2 MESSAGES 5.
  EXPECT_EQ((*rows)[0], (FolderInfo{"INBOX", "INBOX", "/", "INBOX", 2, 5}));
  EXPECT_EQ((*rows)[1], (FolderInfo{"Ko&AWE-", "Koš", "/", "Trash", 0, 0}));
  // A shared folder is listed, but neither its special use nor its name gives it a role.
  EXPECT_EQ((*rows)[2], (FolderInfo{"Zdielane/Spam", "Zdielane/Spam", "/", "", 1, 1, "shared"}));
  EXPECT_EQ(sc.written(),
            "a1 NAMESPACE\r\na2 LIST \"\" *\r\na3 STATUS \"INBOX\" (UNSEEN MESSAGES)\r\n"
            "a4 STATUS \"Ko&AWE-\" (UNSEEN MESSAGES)\r\na5 STATUS \"Zdielane/Spam\" (UNSEEN MESSAGES)\r\n");
}

// The steps are NAMESPACE, LIST, CREATE, SUBSCRIBE, and an exact match in the LIST ends them
// early. A refused SUBSCRIBE does not undo the creation, as the "Sent*" row shows. The answer is
// the name in the server's form, with namespace prefix and encoding, so it can be used in later
// commands.
TEST(FolderCreate, ExactNameExistsOrIsCreatedAndSubscribed) {
  const struct {
    const char* name;
    const char* replies;
    const char* written;
    const char* answer;
  } rows[] = {
      // A server without NAMESPACE: the name as given.
      {"Sent", "a1 BAD unknown\r\n* LIST () \"/\" Sent\r\na2 OK\r\n", "a1 NAMESPACE\r\na2 LIST \"\" \"Sent\"\r\n",
       "Sent"},
      // A wildcard in the pattern lists other folders; they do not count.
      {"Sent*", "a1 BAD unknown\r\n* LIST () \"/\" \"Sent Items\"\r\na2 OK\r\na3 OK\r\na4 NO nope\r\n",
       "a1 NAMESPACE\r\na2 LIST \"\" \"Sent*\"\r\na3 CREATE \"Sent*\"\r\na4 SUBSCRIBE \"Sent*\"\r\n", "Sent*"},
      {"Kôš", "* NAMESPACE ((\"\" \"/\")) NIL NIL\r\na1 OK\r\na2 OK\r\na3 OK\r\na4 OK\r\n",
       "a1 NAMESPACE\r\na2 LIST \"\" \"K&APQBYQ-\"\r\na3 CREATE \"K&APQBYQ-\"\r\na4 SUBSCRIBE \"K&APQBYQ-\"\r\n",
       "K&APQBYQ-"},
      // The default namespace of Cyrus: below "INBOX.", levels written with ".".
      {"Projekty/Kôš", "* NAMESPACE ((\"INBOX.\" \".\")) ((\"user.\" \".\")) ((\"\" \".\"))\r\na1 OK\r\na2 OK\r\na3 OK\r\na4 OK\r\n",
       "a1 NAMESPACE\r\na2 LIST \"\" \"INBOX.Projekty.K&APQBYQ-\"\r\na3 CREATE \"INBOX.Projekty.K&APQBYQ-\"\r\n"
       "a4 SUBSCRIBE \"INBOX.Projekty.K&APQBYQ-\"\r\n",
       "INBOX.Projekty.K&APQBYQ-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto sc = testing::scripted_session(row.replies);
    auto made = session_create_folder(sc.session, row.name);
    ASSERT_TRUE(made) << core_error_display(made.error());
    EXPECT_EQ(*made, row.answer);
    EXPECT_EQ(sc.written(), row.written);
  }
  // NAMESPACE carries no user text and is sent; the line feed is caught when the name would go
  // into the next command, so nothing of that command is written.
  auto sc = testing::scripted_session("a1 BAD unknown\r\n");
  auto refused = session_create_folder(sc.session, "a\nb");
  ASSERT_FALSE(refused);
  EXPECT_EQ(core_error_display(refused.error()), "IMAP: text obsahuje znak, ktorý sa serveru nedá poslať — odstráň z mena, hesla alebo názvu priečinka riadkové zlomy a iné riadiace znaky („Invalid character in input: '\\n'“)");
  EXPECT_EQ(sc.written(), "a1 NAMESPACE\r\n");
}

// A refused SELECT is told as a folder gone only where the server says so: by its response
// code, or by no longer listing the folder (Dovecot answers a deleted one with words alone).
TEST(FolderSelect, ARefusedSelectOfAFolderTheServerNoLongerListsIsGone) {
  // The column row holds the wire name of the expected error kind.
  const struct {
    const char* name;
    const char* replies;
    const char* written;  // after the SELECT
    const char* row;
  } rows[] = {
      {"said by its code", "a1 NO [NONEXISTENT] Mailbox doesn't exist: Stare\r\n", "",
       "priecinok_na_serveri_neexistuje"},
      {"no longer listed", "a1 NO Mailbox doesn't exist: Stare\r\na2 OK\r\n", "a2 LIST \"\" \"Stare\"\r\n",
       "priecinok_na_serveri_neexistuje"},
      {"listed as not existing",
       "a1 NO Mailbox doesn't exist: Stare\r\n* LIST (\\NonExistent) \"/\" Stare\r\na2 OK\r\n",
       "a2 LIST \"\" \"Stare\"\r\n", "priecinok_na_serveri_neexistuje"},
      {"still listed", "a1 NO Mailbox is locked\r\n* LIST () \"/\" Stare\r\na2 OK\r\n", "a2 LIST \"\" \"Stare\"\r\n",
       "imap_chyba"},
      // A wildcard's other folders do not stand in for it.
      {"another listed", "a1 NO Mailbox doesn't exist: Stare\r\n* LIST () \"/\" Stare2\r\na2 OK\r\n",
       "a2 LIST \"\" \"Stare\"\r\n", "priecinok_na_serveri_neexistuje"},
      {"the listing refused", "a1 NO Mailbox doesn't exist: Stare\r\na2 NO busy\r\n", "a2 LIST \"\" \"Stare\"\r\n",
       "imap_chyba"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto sc = testing::scripted_session(row.replies);
    auto box = imap::imap_select(sc.session, "Stare");
    ASSERT_FALSE(box);
    // Takes the error of the refused SELECT and the still open session, on which it may ask LIST.
    // With [NONEXISTENT] no question is needed. If the LIST itself is refused, nothing is known
    // about the folder and the general error stays.
    const CoreError e = session_select_failure(sc.session, "Stare", box.error());
    EXPECT_EQ(error_kind_wire(core_error_id(e)), row.row);
    EXPECT_EQ(sc.written(), std::string("a1 SELECT \"Stare\"\r\n") + row.written);
  }
}

}  // namespace
}  // namespace tarvion
