// The two search commands through the dispatch: the server search against a real Dovecot
// (diacritics in TEXT and FROM, SINCE and BEFORE, a folder with more than 100 hits, one
// login per account), and the local search over what a sync cached.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "shell/config.hpp"
#include "support/dispatch_call.hpp"
#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

// Runs the two search commands through the command dispatch and checks the rows and Slovak
// sentence they answer with. The fixture writes mails as files, starts a Dovecot peer on them and
// registers the commands on an app with a fresh store. Each test then adds accounts that point at
// the peer's IMAP port. The server search is checked by hit counts and by logins read from the
// peer's log. The local search needs a folder sync first, because it looks only at the cache.
std::string message(int n, const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\nTo: tarvion@example.test\nSubject: " + subject +
         "\nDate: Mon, 4 Mar 2024 09:" + (n < 10 ? "0" : "") + std::to_string(n % 60) +
         ":00 +0000\nMessage-ID: <s" + std::to_string(n) +
         "@example.test>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
         "Content-Transfer-Encoding: 8bit\n\n" + body + "\n";
}

// The encoded-word form of "Ján Novák": the search for "Ján" has to match the decoded name, and
// the rows have to show it decoded.
const char* kJan = "=?UTF-8?Q?J=C3=A1n_Nov=C3=A1k?= <jan@example.test>";
const char* kEva = "Eva Mala <eva@example.test>";

using testing::write_seed;

// Gives a UTC calendar day as YYYY-MM-DD; on 4 March, -1 gives the 3rd and 2 gives the 6th.
std::string day_from_now(int days) {
  time_t t = std::time(nullptr) + days * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Members are destroyed in reverse order, so the app goes before the two directories declared
// above it.
struct SearchThroughDispatch : ::testing::Test {
  testing::TempDir data{"search-data"};
  testing::TempDir seed{"search-seed"};
  std::unique_ptr<testing::Peer> dovecot;
  App app{shell::build_app_config()};

  void SetUp() override {
    vault_use_backend(std::make_shared<MemoryCredentials>());
    write_seed(seed.path(), "01.eml", message(1, kJan, "Faktúra za marec", "Posielam faktúru."));
    write_seed(seed.path(), "02.eml", message(2, kEva, "Obed", "Ideme na obed?"));
    write_seed(seed.path(), "03.eml", message(3, kEva, "Zmluva", "Zmluva je v prílohe, faktúra príde."));
    // 130 mails exceed the 100 hits taken per folder, and the zero-padded names keep file order
    // equal to number order.
    for (int i = 1; i <= 130; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Archive/%03d.eml", i);
      write_seed(seed.path(), name, message(i, kJan, "Staré " + std::to_string(i), "faktúra číslo " + std::to_string(i)));
    }
    dovecot = std::make_unique<testing::Peer>("dovecot", "'" + seed.path().string() + "'");
    // Checked before the peer's values are read: its CA file must be in the environment before the
    // first TLS connection.
    ASSERT_TRUE(dovecot->ok());
    ::setenv("SSL_CERT_FILE", dovecot->get("CA_FILE").c_str(), 1);
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    app.manage(AppState{*opened});
    register_all_commands(app.commands);
  }
  void TearDown() override {
    dovecot.reset();
    ::unsetenv("SSL_CERT_FILE");
  }

  Answer call(const std::string& cmd, Json args) { return testing::call_command(app, cmd, std::move(args)); }
  Json ok(const std::string& cmd, Json args) { return testing::call_ok(app, cmd, std::move(args)); }
  std::string add(const std::string& user, const std::string& password) {
    Json input{{"name", "Tarvion"},       {"email", user + "@example.test"},
               {"imap_host", "127.0.0.1"}, {"imap_port", dovecot->port("IMAPS_PORT")},
               {"imap_security", "tls"},   {"smtp_host", "127.0.0.1"},
               {"smtp_port", 1},           {"username", user},
               {"password", password}};
    return ok("add_account", Json{{"input", input}})["id"];
  }
  // Counts over the whole log on every call, so a test takes the difference of two calls.
  size_t logins() const {
    std::ifstream in(dovecot->get("LOG"));
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t n = 0;
    for (size_t at = text.find("Login: user=<"); at != std::string::npos; at = text.find("Login: user=<", at + 1)) ++n;
    return n;
  }
  // A null account searches all accounts; the answer is a pair of rows and sentence.
  Json search(Json filter, Json ucet = nullptr) {
    return ok("hladaj_na_serveri", Json{{"filter", std::move(filter)}, {"ucet", std::move(ucet)}});
  }
};

TEST_F(SearchThroughDispatch, ServerSearchFindsTheSeededHits) {
  const std::string first = add(dovecot->get("USER"), dovecot->get("PASSWORD"));
  add(dovecot->get("USER2"), dovecot->get("PASSWORD2"));

  // Taken after both accounts are added, so that only logins made by the search are counted.
  size_t before = logins();
  Json found = search(Json{{"od", "Ján"}, {"slova", Json::array({"faktúra"})}});
  ASSERT_TRUE(found.is_array() && found.size() == 2u) << found.dump();
  // INBOX 1, and of the 130 archived hits the 100 highest UIDs.
  EXPECT_EQ(found[1], "z archívu na serveri · 101 správ");
  ASSERT_EQ(found[0].size(), 101u);
  size_t inbox = 0, lowest = 1000;
  for (const auto& row : found[0]) {
    EXPECT_EQ(row["from_name"], "Ján Novák");
    EXPECT_EQ(row["snippet"], "");
    if (row["folder"] == "INBOX") ++inbox;
    else lowest = std::min<size_t>(lowest, row["uid"].get<size_t>());
  }
  EXPECT_EQ(inbox, 1u);
  // UIDs 31 to 130 are the highest 100 of 130.
  EXPECT_EQ(lowest, 31u);
  EXPECT_EQ(logins() - before, 2u) << "one login per account";

  // TEXT alone, in capitals, with the account chosen: two inbox mails and the archive.
  Json inbox_only = search(Json{{"slova", Json::array({"FAKTÚRA", "pošta"})}, {"od_datumu", day_from_now(-1)},
                                {"do_datumu", day_from_now(2)}},
                           " " + first + " ");
  // Mails 01 and 03 plus 100 archived ones. No seeded mail contains "pošta", so a word without
  // hits does not empty the result, and the spaces around the account id do no harm.
  EXPECT_EQ(inbox_only[1], "z archívu na serveri · 102 správ");
  // SINCE a day to come (the servers search the arrival date): nothing.
  Json later = search(Json{{"slova", Json::array({"faktúra"})}, {"od_datumu", day_from_now(2)}});
  EXPECT_EQ(later, Json::array({Json::array(), "v archíve na serveri sa nič nenašlo"}));
  // The Date headers say 2024, so a search by them would find Eva's two mails here; by arrival
  // date there are none.
  Json before_any = search(Json{{"od", "Eva"}, {"do_datumu", day_from_now(-1)}});
  EXPECT_EQ(before_any[1], "v archíve na serveri sa nič nenašlo");
  Json eva = search(Json{{"od", "eva@example"}});
  EXPECT_EQ(eva[1], "z archívu na serveri · 2 správy");

  // A single letter does not count as a word, which leaves nothing to search for; the command
  // still succeeds and explains itself in the sentence.
  EXPECT_EQ(search(Json{{"slova", Json::array({"a"})}})[1], "na server treba aspoň slovo alebo odosielateľa");
  auto bad = call("hladaj_na_serveri", Json{{"filter", Json{{"slova", nullptr}}}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text,
            "okno poslalo príkaz s neplatnou hodnotou: argument „filter.slova“ príkazu „hladaj_na_serveri“ má byť "
            "zoznam, nie null — obnov okno (F5); ak sa to opakuje, nahlás to aj s textom nižšie");
}

TEST_F(SearchThroughDispatch, LocalSearchOverTheSyncedCache) {
  const std::string id = add(dovecot->get("USER"), dovecot->get("PASSWORD"));
  ASSERT_EQ(ok("sync_folder", Json{{"accountId", id}, {"folder", "INBOX"}}).size(), 3u);
  // Mail 02 has only "obed" and mail 03 only "zmluva". No mail has both, so the search settles for
  // either word and says so.
  Json both = ok("hladaj_filtrom", Json{{"filter", Json{{"slova", Json::array({"obed", "zmluva"})}}}});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].size(), 2u);
  EXPECT_EQ(both[1], "stačilo jedno slovo");
  // The filter may also come as an array, read by position: null for the sender, then the words.
  Json none = ok("hladaj_filtrom", Json{{"filter", Json::array({nullptr, Json::array({"xylofón"})})}});
  EXPECT_EQ(none, Json::array({Json::array(), "nič sa nenašlo v stiahnutých správach"}));
}

}  // namespace
}  // namespace tarvion::app
