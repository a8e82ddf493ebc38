// The message commands through the dispatch against a real GNU imap4d 3.15: no MOVE, no
// UIDPLUS, and a UID SEARCH that reads "UID n" as the sequence number n. After another
// client expunged one message of 30 and marked one \Deleted for an expunge of its own, a
// move and a bulk trash take exactly the message picked and spare the other client's mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app.hpp"
#include "commands/commands.hpp"
#include "mail/imap_client_append.hpp"
#include "mail/imap_older_headers.hpp"
#include "mail/tests/imap_fixture.hpp"
#include "shell/config.hpp"
#include "support/dispatch_peers.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

struct Imap4dActions : ::testing::Test {
  testing::TempDir data{"imap4d-data"};
  std::unique_ptr<testing::Peer> imap4d;
  App app{shell::build_app_config()};
  std::optional<Store> store;
  std::string id;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    imap4d = std::make_unique<testing::Peer>("imap4d");
    ASSERT_TRUE(imap4d->ok());
    ::setenv("SSL_CERT_FILE", imap4d->get("CA_FILE").c_str(), 1);
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
    Json input{{"name", "Tarvion"},
               {"email", "tarvion@example.test"},
               {"imap_host", "127.0.0.1"},
               {"imap_port", imap4d->port("IMAPS_PORT")},
               {"imap_security", "tls"},
               {"smtp_host", "127.0.0.1"},
               {"smtp_port", 1},
               {"username", imap4d->get("USER")},
               {"password", imap4d->get("PASSWORD")}};
    id = testing::call_ok(app, "add_account", Json{{"input", input}})["id"];

    // Thirty messages, UIDs 1 to 30; then the other client's expunge of UID 5 and its mark.
    {
      auto first = testing::plain_session(*imap4d);
      ASSERT_TRUE(imap::imap_command(first, "CREATE Archiv"));
      ASSERT_TRUE(imap::imap_select(first, "INBOX"));  // made at its first selection
    }
    {
      // Appended from a session that has not selected it: this server loses mail appended
      // to the folder a session has selected.
      auto filler = testing::plain_session(*imap4d);
      for (int i = 1; i <= 30; ++i) {
        Status added = session_append_seen(filler, "INBOX", testing::seed_message("Sprava " + std::to_string(i)));
        ASSERT_TRUE(added) << core_error_display(added.error());
      }
    }
    auto other = testing::plain_session(*imap4d);
    ASSERT_TRUE(imap::imap_select(other, "INBOX"));
    ASSERT_TRUE(imap::imap_command(other, "UID STORE 5 +FLAGS (\\Deleted)"));
    ASSERT_TRUE(imap::imap_command(other, "EXPUNGE"));
    ASSERT_TRUE(imap::imap_command(other, "UID STORE 20 +FLAGS (\\Deleted)"));
    // The server's way with a UID search, which the commands must not act on.
    auto found = imap::session_uid_search(other, "UID 12");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::set<uint32_t>{13}) << "imap4d 3.15 answers the UID of sequence number 12";
  }
  void TearDown() override {
    imap4d.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  // UID -> the Subject value of every message of the folder, with whether it is marked \Deleted,
  // read by FETCH (which this server answers as it should).
  std::map<uint32_t, std::string> subjects(const std::string& folder, std::set<uint32_t>* deleted = nullptr) {
    auto s = testing::plain_session(*imap4d);
    auto box = imap::imap_select(s, folder);
    EXPECT_TRUE(box) << folder;
    std::map<uint32_t, std::string> out;
    if (!box || box->exists == 0) return out;
    auto got = imap::session_fetch(s, "1:*", "(UID FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])");
    EXPECT_TRUE(got);
    for (const imap::FetchRecord& r : got ? *got : imap::FetchList{}) {
      std::string subject;
      for (const imap::FetchItem& i : r.attributes)
        if (i.kind == imap::ItemKind::BodySection && i.data) subject = std::string(*i.data);
      while (!subject.empty() && (subject.back() == '\n' || subject.back() == '\r')) subject.pop_back();
      subject.erase(0, subject.find(": ") == std::string::npos ? 0 : subject.find(": ") + 2);  // the value alone
      out[r.uid.value_or(0)] = subject;
      for (const imap::ImapFlag& f : r.flags)
        if (deleted && f.kind == imap::ImapFlag::Kind::Deleted) deleted->insert(r.uid.value_or(0));
    }
    return out;
  }
};

TEST_F(Imap4dActions, AMoveAndABulkTrashTakeExactlyThePickedMessage) {
  testing::call_ok(app, "sync_folder", Json{{"accountId", id}, {"folder", "INBOX"}});
  EXPECT_EQ(testing::call_ok(app, "move_message",
                             Json{{"accountId", id}, {"folder", "INBOX"}, {"uid", 12}, {"target", "Archiv"}}),
            Json(nullptr));
  Json trash = Json::array({Json{{"account_id", id}, {"folder", "INBOX"}, {"uid", 14}}});
  EXPECT_EQ(testing::call_ok(app, "bulk", Json{{"refs", trash}, {"action", "trash"}, {"targets", Json::object()}}),
            Json(1));

  std::set<uint32_t> deleted;
  auto inbox = subjects("INBOX", &deleted);
  EXPECT_EQ(inbox.size(), 27u);
  EXPECT_FALSE(inbox.contains(12));
  EXPECT_FALSE(inbox.contains(14));
  EXPECT_EQ(inbox[13], "Sprava 13");
  EXPECT_EQ(inbox[15], "Sprava 15");
  EXPECT_EQ(inbox[20], "Sprava 20") << "the other client's marked message is not expunged";
  EXPECT_EQ(deleted, std::set<uint32_t>{20}) << "and keeps its mark";
  auto archived = subjects("Archiv");
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived.begin()->second, "Sprava 12");
  auto trashed = subjects("Trash");
  ASSERT_EQ(trashed.size(), 1u);
  EXPECT_EQ(trashed.begin()->second, "Sprava 14");
}

// Older mail past the cache from this server, whose UID search reads "UID n:m" as positions:
// the batch is still the highest UIDs below, the one the other client expunged left out, also
// where the first windows asked lie above the folder's last position.
TEST_F(Imap4dActions, OlderMailPastTheCacheIsTheHighestBelow) {
  {
    auto filler = testing::plain_session(*imap4d);
    for (int i = 31; i <= 100; ++i) {
      Status added = session_append_seen(filler, "INBOX", testing::seed_message("Sprava " + std::to_string(i)));
      ASSERT_TRUE(added) << core_error_display(added.error());
    }
  }
  struct Case {
    uint32_t below, count;
    std::vector<uint32_t> uids;
  } cases[] = {{100, 3, {97, 98, 99}}, {8, 5, {2, 3, 4, 6, 7}}, {101, 96, {}}, {1000, 3, {98, 99, 100}}};
  for (uint32_t uid = 100; uid >= 1 && cases[2].uids.size() < 96; --uid)
    if (uid != 5) cases[2].uids.insert(cases[2].uids.begin(), uid);
  for (const Case& c : cases) {
    auto s = testing::plain_session(*imap4d);
    auto got = session_older_headers(s, id, "INBOX", c.below, c.count);
    ASSERT_TRUE(got) << core_error_display(got.error());
    std::vector<uint32_t> uids;
    for (const auto& m : got->rows) uids.push_back(m.uid);
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, c.uids) << "below " << c.below;
  }
}

}  // namespace
}  // namespace tarvion::app
