// A folder synced again after another client changed it, against a real Dovecot and a real
// Cyrus, through the dispatch: the re-sync takes only flags for what is cached, yet a flag
// set or cleared elsewhere, a message deleted elsewhere and a new message all show, by
// position and within a date window alike.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app.hpp"
#include "app_calls.hpp"
#include "commands/commands.hpp"
#include "shell/config.hpp"
#include "support/peers.hpp"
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

struct Resync : ::testing::TestWithParam<const char*> {
  testing::TempDir data{"resync-data"};
  testing::TempDir seed{"resync-seed"};
  std::unique_ptr<testing::Peer> server;
  App app{shell::build_app_config()};
  std::string account;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    for (int n = 1; n <= 4; ++n)
      std::ofstream(seed.path() / ("0" + std::to_string(n) + ".eml"), std::ios::binary)
          << message("Sprava" + std::to_string(n));
    server = std::make_unique<testing::Peer>(GetParam(), "'" + seed.path().string() + "'");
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

  std::map<int, std::string> sync() {
    auto rows = call_command(app, "sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
    EXPECT_TRUE(rows) << rows.error().text;
    return rows ? rows_of(*rows) : std::map<int, std::string>{};
  }
  // Another client's commands, each expected to succeed.
  void elsewhere(const std::vector<std::string>& commands) {
    auto s = dovecot_login(*server);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_select(*s, "INBOX"));
    for (const std::string& c : commands) ASSERT_TRUE(imap::imap_command(*s, c)) << c;
  }
  void append(const std::string& subject) {
    auto s = dovecot_login(*server);
    ASSERT_TRUE(s);
    const std::string m = message(subject);
    ASSERT_TRUE(imap::imap_write_line(*s, s->next_tag() + " APPEND INBOX {" + std::to_string(m.size()) + "+}"));
    ASSERT_TRUE(s->write(m + "\r\n", "message"));
    std::string reply;
    ASSERT_TRUE(imap::imap_read_response(*s, reply));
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
  auto profile = call_command(app, "get_profile", Json::object());
  ASSERT_TRUE(profile);
  (*profile)["sync"]["days"] = 30;
  ASSERT_TRUE(call_command(app, "set_profile", Json{{"profile", *profile}}));
  elsewhere({"UID STORE 2 -FLAGS (\\Flagged)", "UID STORE 1 +FLAGS (\\Seen \\Flagged)",
             "UID STORE 3 +FLAGS (\\Deleted)", "EXPUNGE"});
  append("Sprava6");
  EXPECT_EQ(sync(), (std::map<int, std::string>{
                        {1, "Sprava1 seen flagged"}, {2, "Sprava2"}, {5, "Sprava5"}, {6, "Sprava6"}}));
}

INSTANTIATE_TEST_SUITE_P(Peers, Resync, ::testing::Values("dovecot", "cyrus"));

}  // namespace
}  // namespace tarvion::app
