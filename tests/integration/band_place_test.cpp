// Against a real Dovecot, through the dispatch: a list holding a band deep in a folder syncs
// it while another client expunges messages above, inside and below that band, and appends
// new mail and an old message: the sync's answer says where each change lies beside the band.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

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

// Message `n`, sent on day `n` of March 2024 (so a higher number is newer).
std::string day_message(int n) {
  char date[64];
  std::snprintf(date, sizeof date, "%s, %d Mar 2024 09:00:00 +0000", "Fri", n);
  return "From: Jana <jana@example.test>\r\nTo: tarvion@example.test\r\nSubject: Sprava " + std::to_string(n) +
         "\r\nDate: " + date + "\r\nMessage-ID: <pas-" + std::to_string(n) + "@example.test>\r\n\r\nText.\r\n";
}

// Message `n` of one thread (its first, day 1, the root), sent on day `n` of March 2024.
std::string thread_message(int n) {
  std::string m = day_message(n);
  if (n == 1) return m;
  const std::string refs = "References: <pas-1@example.test>\r\n";
  return m.insert(m.find("\r\n\r\n") + 2, refs);
}

struct BandPlace : ::testing::Test {
  testing::TempDir data{"band-data"};
  testing::TempDir seed{"band-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  App app{shell::build_app_config()};
  Store store;
  std::string account;

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    std::filesystem::create_directories(seed.path() / "Projekty");
    std::filesystem::create_directories(seed.path() / "Vlakno");
    for (int n = 1; n <= 20; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%02d.eml", n);
      std::ofstream(seed.path() / name, std::ios::binary) << day_message(n);
      std::ofstream(seed.path() / "Projekty" / name, std::ios::binary) << day_message(n);
      std::ofstream(seed.path() / "Vlakno" / name, std::ios::binary) << thread_message(n);
    }
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
    store = *open_store(data.path() / "tarvion.sqlite");
    app.manage(AppState{store});
    register_all_commands(app.commands);
    account = add_peer_account(app, *dovecot);
    ASSERT_FALSE(account.empty());
  }
  void TearDown() override {
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
  }
  Answer call(const std::string& cmd, Json args) { return call_command(app, cmd, std::move(args)); }
  // The sync of `folder` beside the band from `top` to `low` (rows as a sync answered them).
  Answer banded_sync(const std::string& folder, const Json& top, const Json& low) {
    return call("sync_folder", Json{{"accountId", account},
                                    {"folder", folder},
                                    {"topDate", top["date"]},
                                    {"topUid", top["uid"]},
                                    {"lowDate", low["date"]},
                                    {"lowUid", low["uid"]}});
  }
  static void append(imap::ImapSession& s, const std::string& folder, int n) {
    std::string m = day_message(n);
    ASSERT_TRUE(imap::imap_write_line(s, s.next_tag() + " APPEND " + folder + " {" + std::to_string(m.size()) + "+}"));
    ASSERT_TRUE(s.write(m + "\r\n", "message"));
    std::string reply;
    ASSERT_TRUE(imap::imap_read_response(s, reply));
  }
  static Json row(const Json& rows, const std::string& subject) {
    for (const auto& m : rows)
      if (m["subject"] == subject) return m;
    return nullptr;
  }
};

TEST_F(BandPlace, ASyncTellsWhereAnotherClientsChangesLieBesideTheBand) {
  auto first = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(first) << first.error().text;
  ASSERT_EQ(first->size(), 20u);
  // The band holds messages 8 to 12 (newest first, as the list has them).
  const Json top = row(*first, "Sprava 12"), low = row(*first, "Sprava 8");
  ASSERT_FALSE(top.is_null());
  ASSERT_FALSE(low.is_null());
  {
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "SELECT INBOX"));
    // Above the band (16, 17), inside it (10), below it (2, 3, 4): expunged.
    ASSERT_TRUE(imap::imap_command(*s, "STORE 2:4,10,16:17 +FLAGS.SILENT (\\Deleted)"));
    ASSERT_TRUE(imap::imap_command(*s, "EXPUNGE"));
    // Read inside the band (message 9, now the 6th).
    ASSERT_TRUE(imap::imap_command(*s, "STORE 6 +FLAGS.SILENT (\\Seen)"));
    // New mail (day 25) and an old message moved in (day 5, below the band).
    append(*s, "INBOX", 25);
    append(*s, "INBOX", 5);
  }
  auto after = banded_sync("INBOX", top, low);
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_EQ((*after)["rows"].size(), 16u);
  EXPECT_EQ((*after)["place"],
            (Json{{"above", 1 - 2}, {"within", -1}, {"below", 1 - 3}, {"anew", false}, {"flags", 1}}))
      << (*after)["place"].dump();
  // Without the band's rows the answer is the rows alone, as before.
  auto plain = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->is_array());
}

// The background check of every inbox, given the band a list holds of one account's INBOX,
// tells where that inbox's changes lie beside it, as a sync of the folder does.
TEST_F(BandPlace, TheInboxCheckTellsWhereTheShownInboxsChangesLie) {
  auto first = call("sync_folder", Json{{"accountId", account}, {"folder", "INBOX"}});
  ASSERT_TRUE(first) << first.error().text;
  const Json top = row(*first, "Sprava 12"), low = row(*first, "Sprava 8");
  ASSERT_FALSE(top.is_null());
  {
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "SELECT INBOX"));
    // Expunged above the band (16), inside it (10) and below it (3); message 9 read.
    ASSERT_TRUE(imap::imap_command(*s, "STORE 3,10,16 +FLAGS.SILENT (\\Deleted)"));
    ASSERT_TRUE(imap::imap_command(*s, "EXPUNGE"));
    ASSERT_TRUE(imap::imap_command(*s, "STORE 8 +FLAGS.SILENT (\\Seen)"));
  }
  const Json band{{"accountId", account},
                  {"topDate", top["date"]},
                  {"topUid", top["uid"]},
                  {"lowDate", low["date"]},
                  {"lowUid", low["uid"]}};
  Json args = band;
  args["limit"] = 60;
  auto after = call("sync_all_inboxes", args);
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_EQ((*after)["rows"].size(), 17u);
  EXPECT_EQ((*after)["zlyhania"], Json::array());
  EXPECT_EQ((*after)["place"], (Json{{"above", -1}, {"within", -1}, {"below", -1}, {"anew", false}, {"flags", 1}}))
      << (*after)["place"].dump();
  // A band whose account is not named is refused; without a band there is no place.
  Json unnamed = band;
  unnamed.erase("accountId");
  EXPECT_FALSE(call("sync_all_inboxes", unnamed));
  auto plain = call("sync_all_inboxes", Json{{"limit", 60}});
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_FALSE(plain->contains("place"));
}

// The folder deleted and made again by another client while the band is deep in it: its UIDs
// name other messages now, and the answer says so.
TEST_F(BandPlace, AFolderMadeAnewIsTold) {
  auto first = call("sync_folder", Json{{"accountId", account}, {"folder", "Projekty"}});
  ASSERT_TRUE(first) << first.error().text;
  const Json top = row(*first, "Sprava 12"), low = row(*first, "Sprava 8");
  ASSERT_FALSE(top.is_null());
  {
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "DELETE Projekty"));
    ASSERT_TRUE(imap::imap_command(*s, "CREATE Projekty"));
    for (int n = 1; n <= 3; ++n) append(*s, "Projekty", n);
  }
  auto after = banded_sync("Projekty", top, low);
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_EQ((*after)["rows"].size(), 3u);
  EXPECT_EQ((*after)["place"]["anew"], true) << (*after)["place"].dump();
}

// A list of thread rows fed by a sync: another client reads and expunges older messages of a
// thread, none of them among the rows the sync answers, and the thread's row tells it.
TEST_F(BandPlace, ASyncWithThreadsTellsEachThreadAsTheCacheHasIt) {
  const Json args{{"accountId", account}, {"folder", "Vlakno"}, {"limit", 3}, {"threads", true}};
  // The thread's facts of the answer's first row: newest, count, unread.
  const auto facts = [](const Json& rows) {
    const Json& m = rows.at(0);
    return Json::array({m["subject"], m["thread_newest"], m["thread_count"], m["thread_unseen"]});
  };
  auto first = call("sync_folder", args);
  ASSERT_TRUE(first) << first.error().text;
  ASSERT_EQ(first->size(), 3u);
  EXPECT_EQ(facts(*first), Json::array({"Sprava 20", true, 20, true}));
  EXPECT_EQ((*first)[1]["thread_newest"], false);
  {
    auto s = dovecot_login(*dovecot);
    ASSERT_TRUE(s);
    ASSERT_TRUE(imap::imap_command(*s, "SELECT Vlakno"));
    ASSERT_TRUE(imap::imap_command(*s, "STORE 1:20 +FLAGS.SILENT (\\Seen)"));
    ASSERT_TRUE(imap::imap_command(*s, "STORE 2:3 +FLAGS.SILENT (\\Deleted)"));
    ASSERT_TRUE(imap::imap_command(*s, "EXPUNGE"));
  }
  auto after = call("sync_folder", args);
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_EQ(facts(*after), Json::array({"Sprava 20", true, 18, false}));
  // Beside a band's rows the rows carry the same facts.
  Json banded = args;
  for (const char* end : {"top", "low"}) {
    banded[std::string(end) + "Date"] = (*after)[0]["date"];
    banded[std::string(end) + "Uid"] = (*after)[0]["uid"];
  }
  auto beside = call("sync_folder", banded);
  ASSERT_TRUE(beside) << beside.error().text;
  EXPECT_EQ(facts((*beside)["rows"]), Json::array({"Sprava 20", true, 18, false}));
}

}  // namespace
}  // namespace tarvion::app
