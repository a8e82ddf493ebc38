// The message commands through the dispatch against a real Dovecot: seen and flagged
// marks as a second session sees them, a move, bulk junk and delete, 5,000 refs at once,
// emptying a folder for good and into the trash, and, behind a front that refuses MOVE,
// the long way round with mail arriving in the middle of an empty.
#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/tests/imap_fixture.hpp"
#include "shell/config.hpp"
#include "store/store_messages.hpp"
#include "support/dispatch_peers.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

// The tests change mail through the app's commands and then look at the result over separate IMAP
// sessions, so they see the server's state and not the app's cache. Seeds are numbered, and the
// number goes into Subject and Message-ID: INBOX has 1 to 3, Projekty 11 and 12, Stare 21 to 25,
// and 99 is kept for mail that arrives during a test. SetUp writes all seeds before the server
// starts and adds the account last. A test can add a second account for the same mailbox through
// another port.
std::string message(int n) {
  return "From: Jana Vzorova <jana@example.test>\nTo: tarvion@example.test\nSubject: Sprava " + std::to_string(n) +
         "\nDate: Mon, 4 Mar 2024 09:00:00 +0000\nMessage-ID: <m" + std::to_string(n) + "@example.test>\n\nAhoj.\n";
}

// The TLS base supplies the certificates and the server that the last test puts in front of
// Dovecot. Folder contents are known in advance, so the tests name UIDs directly, counting from 1
// in each folder.
struct MessageActionsThroughDispatch : testing::TlsFixture {
  testing::TempDir data{"actions-data"};
  testing::TempDir seed{"actions-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  App app{shell::build_app_config()};
  std::optional<Store> store;
  // The account added in SetUp, which refs() uses unless told otherwise.
  std::string id;

  void SetUp() override {
    // Has to come first: ca.pem under dir_, read further down, belongs to the base fixture.
    TlsFixture::SetUp();
    vault_use_backend(std::make_shared<MemoryCredentials>());
    for (int i = 1; i <= 3; ++i) testing::write_seed(seed.path(), "0" + std::to_string(i) + ".eml", message(i));
    for (int i = 1; i <= 2; ++i) testing::write_seed(seed.path(), "Projekty/0" + std::to_string(i) + ".eml", message(10 + i));
    for (int i = 1; i <= 5; ++i) testing::write_seed(seed.path(), "Stare/0" + std::to_string(i) + ".eml", message(20 + i));
    // Runs after the common seeds and before the server starts, so a derived fixture adds folders
    // to them and does not replace them.
    more_seed();
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    // One file trusts both Dovecot's test CA and the one of the front that refuses MOVE.
    std::ofstream(data.path() / "cas.pem") << testing::read_text_file(dovecot->get("CA_FILE")) << testing::read_text_file(dir_ / "ca.pem");
    ::setenv("SSL_CERT_FILE", (data.path() / "cas.pem").c_str(), 1);
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
    // Needs everything above: the running server's port, the trusted CA file, the vault backend
    // and the registered commands.
    id = add_account(dovecot->port("IMAPS_PORT"));
  }
  void TearDown() override {
    dovecot.reset();
    TlsFixture::TearDown();
  }
  // gtest calls SetUp on the fully built object, so an override in a derived fixture is the one
  // that runs.
  virtual void more_seed() {}

  // Only the port varies: Dovecot's own TLS port, or that of a front which forwards to it. Each
  // call gives an id of its own, though user and mailbox are the same.
  std::string add_account(int port) {
    Json input{{"name", "Tarvion"},      {"email", "tarvion@example.test"}, {"imap_host", "127.0.0.1"},
               {"imap_port", port},      {"imap_security", "tls"},          {"smtp_host", "127.0.0.1"},
               {"smtp_port", 1},         {"username", dovecot->get("USER")}, {"password", dovecot->get("PASSWORD")}};
    return ok("add_account", Json{{"input", input}})["id"];
  }

  Answer call(const std::string& cmd, Json args) { return testing::call_command(app, cmd, std::move(args)); }
  Json ok(const std::string& cmd, Json args) { return testing::call_ok(app, cmd, std::move(args)); }
  // Builds the list that bulk takes, one object per UID: refs("INBOX", {1, 2}) gives two refs for
  // the default account. An empty account string stands for that default.
  Json refs(const std::string& folder, std::vector<uint32_t> uids, const std::string& account = "") {
    Json out = Json::array();
    for (uint32_t u : uids) out.push_back(Json{{"account_id", account.empty() ? id : account}, {"folder", folder}, {"uid", u}});
    return out;
  }

  imap::ImapSession observer() const { return testing::plain_session(*dovecot); }
  // Counts what SELECT reports, which includes messages marked \Deleted but not yet expunged. The
  // 0 returned on failure cannot pass for an empty folder, because the EXPECT has already failed
  // the test.
  uint32_t count(const std::string& folder) const {
    auto s = observer();
    auto box = imap::imap_select(s, folder);
    EXPECT_TRUE(box) << folder;
    return box ? box->exists : 0;
  }
  // The query is passed as raw IMAP search keys, and the result holds UIDs, not sequence numbers.
  std::set<uint32_t> search(const std::string& folder, const std::string& query) const {
    auto s = observer();
    EXPECT_TRUE(imap::imap_select(s, folder));
    auto found = imap::session_uid_search(s, query);
    EXPECT_TRUE(found);
    return found ? *found : std::set<uint32_t>{};
  }
};

TEST_F(MessageActionsThroughDispatch, MarksReachASecondSessionAndAMoveTakesItsRowAlong) {
  // Fills the cache first, so that there are rows to compare with the server later on.
  ok("sync_folder", Json{{"accountId", id}, {"folder", "INBOX"}});
  EXPECT_EQ(ok("set_seen", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 1}, {"seen", true}}), Json(nullptr));
  EXPECT_EQ(search("INBOX", "SEEN"), std::set<uint32_t>{1});
  EXPECT_EQ(ok("set_flagged", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 2}, {"flagged", true}}), Json(nullptr));
  EXPECT_EQ(search("INBOX", "FLAGGED"), std::set<uint32_t>{2});
  ok("set_seen", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 1}, {"seen", false}});
  EXPECT_TRUE(search("INBOX", "SEEN").empty());

  // UID 2 is flagged on the server by now, but its cached row is not: set_flagged changed the
  // server and left the store alone. A move, below, does drop the row.
  auto cached = *folder_messages(*store, id, "INBOX", 10);
  ASSERT_EQ(cached.size(), 3u);
  for (const auto& m : cached) {
    EXPECT_FALSE(m.seen);
    EXPECT_FALSE(m.flagged);  // until the next sync
  }

  EXPECT_EQ(ok("move_message", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 3}, {"target", "Archive"}}),
            Json(nullptr));
  EXPECT_EQ(count("Archive"), 1u);
  EXPECT_EQ(count("INBOX"), 2u);
  EXPECT_EQ(folder_messages(*store, id, "INBOX", 10)->size(), 2u);  // gone from the list at once
  // A UID the folder does not hold (moved already) is said, and nothing is moved.
  auto again = call("move_message", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 3}, {"target", "Archive"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "IMAP: " + error_kind_text(ErrorId::MessageGone));
  EXPECT_EQ(count("Archive"), 1u);

  auto missing = call("set_seen", Json{{"accountId", id}, {"folder", "Nie je"}, {"uid", 1}, {"seen", true}});
  // The folder does not exist, so the failure comes from the IMAP side and carries that prefix;
  // the rest of the text is left open.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text.rfind("IMAP: ", 0), 0u) << missing.error().text;
  // A negative UID is turned down while the arguments are read. The error names the argument and
  // the command and has no "IMAP: " prefix.
  auto bad = call("set_seen", Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", -1}, {"seen", true}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text.rfind("okno poslalo príkaz s neplatnou hodnotou: argument „uid“ príkazu „set_seen“ ", 0),
            0u)
      << bad.error().text;
}

TEST_F(MessageActionsThroughDispatch, BulkJunkOverTwoFoldersAndDeleteSparesAnotherSessionsMark) {
  Json refs3 = refs("INBOX", {1, 2});
  // refs() returns an array, so [0] takes out the single ref and keeps the list flat. The answer
  // is one total over both folders, 2 + 1 = 3.
  refs3.push_back(refs("Projekty", {1})[0]);
  // The empty targets name no folder, and the messages still land in Junk.
  EXPECT_EQ(ok("bulk", Json{{"refs", refs3}, {"action", "junk"}, {"targets", Json::object()}}), Json(3));
  EXPECT_EQ(count("Junk"), 3u);
  EXPECT_EQ(count("INBOX"), 1u);
  EXPECT_EQ(count("Projekty"), 1u);

  // Another client marks the last INBOX message \Deleted without expunging it.
  {
    // The block ends this session before the app deletes anything; the mark stays, since it is
    // kept on the server.
    auto other = observer();
    ASSERT_TRUE(imap::imap_select(other, "INBOX"));
    ASSERT_TRUE(imap::imap_command(other, "UID STORE 3 +FLAGS (\\Deleted)"));
  }
  // Messages get new UIDs in the folder they move to, so this 1 is Junk's own numbering and not
  // INBOX's.
  Json ref = refs("Junk", {1});
  EXPECT_EQ(ok("bulk", Json{{"refs", ref}, {"action", "delete"}, {"targets", Json::object()}}), Json(1));
  EXPECT_EQ(count("Junk"), 2u);
  // The delete in Junk has not expunged the message that the other client marked in INBOX.
  // Deleting that message by its own UID, next, works although it already carries the mark.
  EXPECT_EQ(search("INBOX", "DELETED"), std::set<uint32_t>{3});
  Json inbox3 = refs("INBOX", {3});
  EXPECT_EQ(ok("bulk", Json{{"refs", inbox3}, {"action", "delete"}, {"targets", Json::object()}}), Json(1));
  EXPECT_EQ(count("INBOX"), 0u);

  EXPECT_EQ(
      call("bulk", Json{{"refs", refs("Junk", {2})}, {"action", "zmaz"}, {"targets", Json::object()}}).error().text,
      error_kind_text(ErrorId::UnknownAction));
  // This ref is an array with an account and a folder but no UID. The error points to the element
  // by its index and gives the length found, 2, and the least accepted, 3.
  auto bad = call("bulk", Json{{"refs", Json::array({Json::array({id, "INBOX"})})}, {"action", "seen"}, {"targets", Json::object()}});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().text.find("argument „refs[0]“ príkazu „bulk“: počet prvkov zoznamu je 2, treba aspoň 3"),
            std::string::npos)
      << bad.error().text;
}

// A folder "Velky" of 5,000 messages, UIDs 1 to 5,000.
struct ManyRefs : MessageActionsThroughDispatch {
  static constexpr int kMany = 5000;
  void more_seed() override {
    for (int i = 1; i <= kMany; ++i) {
      char name[32];
      // Zero padding makes the file names sort in number order, from 00001 to 05000.
      std::snprintf(name, sizeof name, "Velky/%05d.eml", i);
      testing::write_seed(seed.path(), name, message(1000 + i));
    }
  }
};

TEST_F(ManyRefs, FiveThousandRefsAtOnce) {
  std::vector<uint32_t> all, every_other;
  for (uint32_t u = 1; u <= kMany; ++u) {
    all.push_back(u);
    // Keeps the odd UIDs 1, 3, up to 4999, which makes 2,500.
    if (u % 2) every_other.push_back(u);
  }
  // The UIDs here form one unbroken run, which IMAP can write as the short range 1:5000.
  EXPECT_EQ(ok("bulk", Json{{"refs", refs("Velky", all)}, {"action", "flag"}, {"targets", Json::object()}}), Json(kMany));
  EXPECT_EQ(search("Velky", "FLAGGED").size(), static_cast<size_t>(kMany));
  // No two of these are consecutive: the longest set the command can send.
  EXPECT_EQ(ok("bulk", Json{{"refs", refs("Velky", every_other)}, {"action", "delete"}, {"targets", Json::object()}}),
            Json(every_other.size()));
  EXPECT_EQ(count("Velky"), kMany - every_other.size());
  // The list still names all 5,000 UIDs although half were just deleted. The answer counts the
  // refs given, 5,000, while Trash receives the 2,500 messages that still existed. The key in
  // targets is the account id, a colon and the folder.
  EXPECT_EQ(ok("bulk", Json{{"refs", refs("Velky", all)}, {"action", "trash"}, {"targets", Json{{id + ":Trash", "Trash"}}}}),
            Json(kMany));
  EXPECT_EQ(count("Trash"), kMany - every_other.size());
}

TEST_F(MessageActionsThroughDispatch, EmptyForGoodIntoTrashAndNeverIntoItself) {
  // Synced first so that there are five cached rows; the permanent empty must clear those as well
  // as the messages on the server.
  ok("sync_folder", Json{{"accountId", id}, {"folder", "Stare"}});
  EXPECT_EQ(folder_messages(*store, id, "Stare", 10)->size(), 5u);
  EXPECT_EQ(ok("empty_folder", Json{{"accountId", id}, {"folder", "Stare"}, {"permanent", true}, {"trash", nullptr}}), Json(5));
  EXPECT_EQ(count("Stare"), 0u);
  EXPECT_TRUE(folder_messages(*store, id, "Stare", 10)->empty());

  // This test has not synced Projekty, so the 2 does not depend on rows cached by a sync here.
  EXPECT_EQ(ok("empty_folder", Json{{"accountId", id}, {"folder", "Projekty"}, {"permanent", false}, {"trash", "Trash"}}), Json(2));
  EXPECT_EQ(count("Projekty"), 0u);
  EXPECT_EQ(count("Trash"), 2u);

  // Source and target are the same folder: the command refuses with its own error, and the two
  // messages stay where they are.
  auto self = call("empty_folder", Json{{"accountId", id}, {"folder", "Trash"}, {"permanent", false}, {"trash", "Trash"}});
  ASSERT_FALSE(self);
  EXPECT_EQ(self.error().text, error_kind_filled(ErrorId::EmptyIntoItself, {"Trash"}));
  EXPECT_EQ(count("Trash"), 2u);
}

// A TLS front over Dovecot's plain port that refuses MOVE, as a server without the
// extension does, and delivers one new message into INBOX just before each COPY.
TEST_F(MessageActionsThroughDispatch, WithoutMoveEverythingMovesAndMidwayMailStays) {
  // Atomic because the front runs the filter on a thread of its own while the test thread waits in
  // ok() and reads the counter afterwards.
  std::atomic<int> arrived = 0;
  // Text returned here goes to the client as the reply; nullopt lets the line through to Dovecot.
  // For "A7 UID MOVE 1 Trash" the tag is "A7", the rest starts with "UID MOVE ", and the client
  // gets "A7 BAD Unknown command MOVE".
  auto filter = [&](const std::string& line) -> std::optional<std::string> {
    std::string tag = line.substr(0, line.find(' '));
    std::string rest = line.substr(tag.size() + 1);
    if (rest.starts_with("MOVE ") || rest.starts_with("UID MOVE ")) return tag + " BAD Unknown command MOVE\r\n";
    // Matches only COPY by sequence number, since "UID COPY" starts with "UID". The append goes
    // straight to Dovecot and is done before the COPY is forwarded, so the new message is already
    // in INBOX when the copy runs.
    if (rest.starts_with("COPY ")) {
      auto s = observer();
      EXPECT_TRUE(session_append_seen(s, "INBOX", message(99)));
      ++arrived;
    }
    return std::nullopt;
  };
  auto o = server_options();
  // The front handles TLS itself, so it forwards to the plain IMAP port.
  o.handler = testing::forward_handler(static_cast<uint16_t>(dovecot->port("IMAP_PORT")), filter);
  auto front = start_server(std::move(o));
  ASSERT_TRUE(front);
  // A second account on the same mailbox: commands with this id go through the front, while
  // observer() keeps its direct connection.
  std::string plain = add_account(front->port());

  EXPECT_EQ(ok("bulk", Json{{"refs", refs("Projekty", {1, 2}, plain)}, {"action", "archive"},
                            {"targets", Json{{plain + ":Archive", "Archive"}}}}),
            Json(2));
  EXPECT_EQ(count("Archive"), 2u);
  EXPECT_EQ(count("Projekty"), 0u);
  EXPECT_EQ(arrived, 0);  // the UID way copies with UID COPY

  // With a null trash the app finds the folder itself. The answer is 3, the messages present at
  // the start, and does not count the newcomer.
  EXPECT_EQ(ok("empty_folder", Json{{"accountId", plain}, {"folder", "INBOX"}, {"permanent", false}, {"trash", nullptr}}),
            Json(3));
  // One arrival means one COPY: all three messages were copied by a single command.
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(count("Trash"), 3u);
  EXPECT_EQ(count("INBOX"), 1u);  // the one that came while the folder was being emptied
  // The count alone would not tell which message was left; the Message-ID shows that it is number
  // 99 and not one of the seeds.
  EXPECT_EQ(search("INBOX", "HEADER Message-ID m99@example.test").size(), 1u);
}

}  // namespace
}  // namespace tarvion::app
