// A folder synced again after another client changed it, against a real Dovecot and a real
// Cyrus, through the dispatch: the re-sync takes only flags for what is cached, yet a flag
// set or cleared elsewhere, a message deleted elsewhere and a new message all show, by
// position and within a date window alike; in a folder larger than the page, below the
// newest window too.
#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <map>
#include <optional>

#include "app.hpp"
#include "app_calls.hpp"
#include "base/time_util.hpp"
#include "commands/commands.hpp"
#include "mail/imap_client_sync.hpp"
#include "shell/config.hpp"
#include "support/peers.hpp"
#include "store/db.hpp"
#include "support/temp_dir.hpp"
#include "tarvion/imap/client.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

std::string message(const std::string& subject) {
  return "From: Jana <jana@example.test>\r\nTo: tarvion@example.test\r\nSubject: " + subject +
         "\r\nDate: Mon, 4 Mar 2024 09:00:00 +0000\r\nMessage-ID: <" + subject + "@example.test>\r\n\r\nText.\r\n";
}

// Per UID: the subject and the two flags as the answer lists them ("Sprava 2 seen flagged").
std::map<int, std::string> rows_of(const Json& answer) {
  std::map<int, std::string> out;
  for (const Json& r : answer)
    out[r["uid"].get<int>()] = r["subject"].get<std::string>() + (r["seen"].get<bool>() ? " seen" : "") +
                               (r["flagged"].get<bool>() ? " flagged" : "");
  return out;
}

// A peer whose INBOX is seeded by the test, the program's commands on a store of its own,
// and another client's commands on the same folder.
template <class Param>
struct PeerInbox : ::testing::TestWithParam<Param> {
  testing::TempDir data{"resync-data"};
  testing::TempDir seed{"resync-seed"};
  std::unique_ptr<testing::Peer> server;
  App app{shell::build_app_config()};
  std::string account;

  // Called under ASSERT_NO_FATAL_FAILURE, once the seed is written.
  void start(const char* peer) {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    server = std::make_unique<testing::Peer>(peer, "'" + seed.path().string() + "'");
    ASSERT_TRUE(server->ok());
    ::setenv("SSL_CERT_FILE", server->get("CA_FILE").c_str(), 1);
    app.manage(AppState{*open_store(data.path() / "tarvion.sqlite")});
    register_all_commands(app.commands);
    account = add_peer_account(app, *server);
    ASSERT_FALSE(account.empty());
  }
  void TearDown() override {
    server.reset();
    ::unsetenv("SSL_CERT_FILE");
  }
  // Another client's commands, each expected to succeed.
  void elsewhere(const std::vector<std::string>& commands) {
    auto s = dovecot_login(*server);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_select(*s, "INBOX"));
    for (const std::string& c : commands) ASSERT_TRUE(imap::imap_command(*s, c)) << c;
  }
};

struct Resync : PeerInbox<const char*> {
  void SetUp() override {
    for (int n = 1; n <= 4; ++n)
      std::ofstream(seed.path() / ("0" + std::to_string(n) + ".eml"), std::ios::binary)
          << message("Sprava" + std::to_string(n));
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
  }

  std::map<int, std::string> sync() {
    auto rows = call_command(app, "sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
    EXPECT_TRUE(rows) << rows.error().text;
    return rows ? rows_of(*rows) : std::map<int, std::string>{};
  }
  // `arrived`: the internal date another client gives it ("dd-Mon-yyyy hh:mm:ss +zzzz"),
  // the server's clock when empty.
  void append(const std::string& subject, const std::string& arrived = "") {
    auto s = dovecot_login(*server);
    ASSERT_TRUE(s);
    const std::string m = message(subject);
    const std::string date = arrived.empty() ? "" : " \"" + arrived + "\"";
    ASSERT_TRUE(
        imap::imap_write_line(*s, s->next_tag() + " APPEND INBOX" + date + " {" + std::to_string(m.size()) + "+}"));
    ASSERT_TRUE(s->write(m + "\r\n", "message"));
    std::string reply;
    ASSERT_TRUE(imap::imap_read_response(*s, reply));
  }
  void sync_days(int days) {
    auto profile = call_command(app, "get_profile", Json::object());
    ASSERT_TRUE(profile);
    (*profile)["sync"]["days"] = days;
    ASSERT_TRUE(call_command(app, "set_profile", Json{{"profile", *profile}}));
  }
};

TEST_P(Resync, ChangesByAnotherClientShow) {
  EXPECT_EQ(sync(), (std::map<int, std::string>{
                        {1, "Sprava1"}, {2, "Sprava2"}, {3, "Sprava3"}, {4, "Sprava4"}}));
  elsewhere({"UID STORE 2 +FLAGS (\\Flagged)", "UID STORE 3 +FLAGS (\\Seen)", "UID STORE 4 +FLAGS (\\Deleted)",
             "EXPUNGE"});
  append("Sprava5");
  const std::map<int, std::string> after{
      {1, "Sprava1"}, {2, "Sprava2 flagged"}, {3, "Sprava3 seen"}, {5, "Sprava5"}};
  EXPECT_EQ(sync(), after);
  EXPECT_EQ(sync(), after);  // nothing changed

  // Within a date window (the server's arrival dates are today's).
  ASSERT_NO_FATAL_FAILURE(sync_days(30));
  elsewhere({"UID STORE 2 -FLAGS (\\Flagged)", "UID STORE 1 +FLAGS (\\Seen \\Flagged)",
             "UID STORE 3 +FLAGS (\\Deleted)", "EXPUNGE"});
  append("Sprava6");
  EXPECT_EQ(sync(), (std::map<int, std::string>{
                        {1, "Sprava1 seen flagged"}, {2, "Sprava2"}, {5, "Sprava5"}, {6, "Sprava6"}}));
}

// Another client files a message that arrived long ago (its internal date kept, as a move
// or an import keeps it) after newer mail: its UID lies above the window's lowest. Once the
// date window no longer reaches its arrival, the row stays while the server has it, shows
// what another client changes on it, and goes when it is expunged.
TEST_P(Resync, AnOldArrivalAboveTheWindowStaysWhileTheServerHasIt) {
  append("Stara", imap_date_days_before(utc_now(), 60) + " 09:00:00 +0000");
  append("Sprava6");
  ASSERT_NO_FATAL_FAILURE(sync_days(90));
  std::map<int, std::string> rows{{1, "Sprava1"}, {2, "Sprava2"}, {3, "Sprava3"},
                                  {4, "Sprava4"}, {5, "Stara"},   {6, "Sprava6"}};
  EXPECT_EQ(sync(), rows);
  ASSERT_NO_FATAL_FAILURE(sync_days(30));
  EXPECT_EQ(sync(), rows);
  elsewhere({"UID STORE 5 +FLAGS (\\Flagged)"});
  rows[5] = "Stara flagged";
  EXPECT_EQ(sync(), rows);
  elsewhere({"UID STORE 5 +FLAGS (\\Deleted)", "EXPUNGE"});
  rows.erase(5);
  EXPECT_EQ(sync(), rows);
}

INSTANTIATE_TEST_SUITE_P(Peers, Resync, ::testing::Values("dovecot", "cyrus"));

// A folder larger than the page, synced whole once, then changed by another client below
// the newest window as well as inside it: after the next sync with the usual page the
// cache holds exactly what the server has, UID by UID and flag by flag.
struct LargeCase {
  const char* name;
  int messages;
  uint32_t first_limit;  // the first sync's limit, which takes in the whole folder
  std::vector<std::string> elsewhere;
  const char* peer = "dovecot";
};

struct ResyncLarge : PeerInbox<LargeCase> {
  void SetUp() override {
    for (int n = 1; n <= GetParam().messages; ++n) {
      char name[32];
      // Some read, some starred, most unread, as an inbox is.
      std::snprintf(name, sizeof name, "%05d.eml%s", n, n % 7 == 0 ? ":2,S" : n % 11 == 0 ? ":2,F" : "");
      std::ofstream(seed.path() / name, std::ios::binary) << message("Sprava" + std::to_string(n));
    }
    ASSERT_NO_FATAL_FAILURE(start(GetParam().peer));
  }

  void sync(std::optional<uint32_t> limit) {
    Json args{{"accountId", account}, {"folder", "INBOX"}};
    if (limit) args["limit"] = *limit;
    auto rows = call_command(app, "sync_folder", args);
    ASSERT_TRUE(rows) << rows.error().text;
  }
  // UID -> "seen", "flagged", both or neither, as the cache holds the folder.
  std::map<uint32_t, std::string> cached() {
    auto rows = call_command(app, "cached_headers", Json{{"accountId", account}, {"folder", "INBOX"}, {"limit", 100000}});
    EXPECT_TRUE(rows) << rows.error().text;
    std::map<uint32_t, std::string> out;
    if (rows)
      for (const Json& r : *rows)
        out[r["uid"].get<uint32_t>()] =
            std::string(r["seen"].get<bool>() ? "seen " : "") + (r["flagged"].get<bool>() ? "flagged" : "");
    return out;
  }
  // The mod-sequence the cache keeps for the folder, read from the file as it lies.
  int64_t kept_modseq() {
    auto c = db::Connection::open_read_only((data.path() / "tarvion.sqlite").string());
    EXPECT_TRUE(c);
    if (!c) return -1;
    auto st = c->prepare("SELECT highest_modseq FROM folder_validity WHERE folder='INBOX'");
    EXPECT_TRUE(st) << (st ? "" : core_error_display(st.error()));
    if (!st) return -1;
    auto row = st->step();
    return row && *row ? st->int64(0) : -1;
  }
  // The same as another client reads it from the server.
  std::map<uint32_t, std::string> on_server() {
    std::map<uint32_t, std::string> out;
    auto s = dovecot_login(*server);
    EXPECT_TRUE(s);
    if (!s || !imap::imap_select(*s, "INBOX")) return out;
    auto has = [](const imap::FetchRecord& r, imap::ImapFlag::Kind k) {
      for (const auto& f : r.flags)
        if (f.kind == k) return true;
      return false;
    };
    auto got = imap::session_fetch_each(*s, "1:*", "(UID FLAGS)", [&](imap::FetchRecord& r) {
      if (r.uid)
        out[*r.uid] = std::string(has(r, imap::ImapFlag::Kind::Seen) ? "seen " : "") +
                      (has(r, imap::ImapFlag::Kind::Flagged) ? "flagged" : "");
    });
    EXPECT_TRUE(got);
    return out;
  }
};

TEST_P(ResyncLarge, TheCacheEqualsTheServerAfterExpungesBelowTheWindow) {
  const LargeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(sync(c.first_limit));
  ASSERT_EQ(cached().size(), static_cast<size_t>(c.messages));
  ASSERT_NO_FATAL_FAILURE(elsewhere(c.elsewhere));
  ASSERT_NO_FATAL_FAILURE(sync(std::nullopt));
  const auto server_rows = on_server();
  ASSERT_FALSE(server_rows.empty());
  EXPECT_EQ(cached(), server_rows);
  // Both servers offer QRESYNC: the re-sync above asked below the window only what
  // changed since the first sync, and the next one starts from where this one stands.
  EXPECT_GT(kept_modseq(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ResyncLarge,
    ::testing::Values(
        LargeCase{"f150", 150, 1000,
                  {"UID STORE 1:5 +FLAGS (\\Deleted)", "UID STORE 70 +FLAGS (\\Deleted)", "EXPUNGE",
                   "UID STORE 20 +FLAGS (\\Seen)", "UID STORE 140 +FLAGS (\\Flagged)"}},
        LargeCase{"f5000", 5000, 5000,
                  {"UID STORE 1:5 +FLAGS (\\Deleted)", "UID STORE 2000:2010 +FLAGS (\\Deleted)",
                   "UID STORE 4990 +FLAGS (\\Deleted)", "EXPUNGE", "UID STORE 100 +FLAGS (\\Flagged)",
                   "UID STORE 14 -FLAGS (\\Seen)", "UID STORE 4500 +FLAGS (\\Seen)"}},
        // Cyrus seeds slowly (an APPEND each): just over the window of 1000.
        LargeCase{"cyrus1100", 1100, 1100,
                  {"UID STORE 1:5 +FLAGS (\\Deleted)", "UID STORE 40:45 +FLAGS (\\Deleted)",
                   "UID STORE 1090 +FLAGS (\\Deleted)", "EXPUNGE", "UID STORE 60 +FLAGS (\\Flagged)",
                   "UID STORE 14 +FLAGS (\\Seen)", "UID STORE 1000 +FLAGS (\\Seen)"},
                  "cyrus"}),
    [](const ::testing::TestParamInfo<LargeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tarvion::app
