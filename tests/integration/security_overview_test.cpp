// The security overview through the dispatch, against real servers on 127.0.0.1: our
// own TLS test server with X25519MLKEM768 (also as an implicit-TLS front of Dovecot's
// IMAP), `openssl s_server` with X25519 only and with TLS 1.2 only, Dovecot, a closed
// port and a socket that accepts and never answers. Our own services point at local
// servers through the application configuration.
#include <gtest/gtest.h>
#include <glib.h>

#include <fstream>
#include <optional>

#include "app.hpp"
#include "commands/commands.hpp"
#include "dispatch.hpp"
#include "profile/profile_store.hpp"
#include "shell/config.hpp"
#include "support/peers.hpp"
#include "support/policy_child.hpp"
#include "support/refusing_port.hpp"
#include "support/temp_dir.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

using testing::Peer;

struct SecurityOverviewThroughDispatch : testing::TlsFixture {
  testing::TempDir data{"security-data"};
  std::unique_ptr<testing::TlsTestServer> pq;  // X25519MLKEM768 under TLS 1.3
  std::unique_ptr<Peer> classic;               // openssl s_server, X25519 under TLS 1.3 only
  std::unique_ptr<App> app;
  std::optional<Store> store;

  void SetUp() override {
    TlsFixture::SetUp();
    vault_use_backend(std::make_shared<MemoryCredentials>());
    pq = start_server(server_options());
    classic = std::make_unique<Peer>("openssl-s-server", "-tls1_3 -groups X25519");
    ASSERT_TRUE(pq && classic->ok());
    trust(*classic);
    auto config = shell::build_app_config();
    config.sync_server = "https://127.0.0.1:" + std::to_string(pq->port());
    config.update_host = "127.0.0.1:" + classic->get("PORT");
    app = std::make_unique<App>(config);
    auto opened = open_store(data.path() / "tarvion.sqlite");
    ASSERT_TRUE(opened);
    store = *opened;
    app->manage(AppState{*opened});
    register_all_commands(app->commands);
  }

  void trust(const Peer& peer) {
    ASSERT_TRUE(testing::add_builtin_roots_for_tests(testing::read_text_file(peer.get("CA"))));
  }

  Json ok(const std::string& cmd, Json args) {
    std::optional<Answer> got;
    dispatch(*app, Call{cmd, std::move(args), nullptr, [&](const Answer& a) { got = a; }});
    while (!got) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(*got) << cmd << ": " << (*got ? "" : got->error().text);
    return *got ? **got : Json();
  }

  Json add_account(const std::string& email, const std::string& user, const std::string& password, int imap_port,
                   int smtp_port) {
    return ok("add_account", Json{{"input",
                                   {{"name", "Tarvion"},
                                    {"email", email},
                                    {"imap_host", "127.0.0.1"},
                                    {"imap_port", imap_port},
                                    {"imap_security", "tls"},
                                    {"smtp_host", "127.0.0.1"},
                                    {"smtp_port", smtp_port},
                                    {"smtp_security", "tls"},
                                    {"username", user},
                                    {"password", password}}}});
  }
};

TEST_F(SecurityOverviewThroughDispatch, NoAccountsGivesExactlyOurTwoServices) {
  const Json rows = ok("zabezpecenie_prehlad", Json::object());
  const std::string sync = "127.0.0.1:" + std::to_string(pq->port());
  const std::string update = "127.0.0.1:" + classic->get("PORT");
  auto row = [](const char* nazov, const std::string& adresa, const char* uroven, const char* popis,
                const char* detail) {
    return Json{{"skupina", "Naše servery"}, {"nazov", nazov}, {"adresa", adresa}, {"uroven", uroven}, {"popis", popis},
                {"detail", detail},          {"politika", ""}};
  };
  EXPECT_EQ(
      rows,
      Json::array({row("Profil všade (synchronizácia)", sync, "pq",
                       "Náš server — iné ako post-kvantové spojenie Tarvion nepustí", "X25519MLKEM768 · TLS 1.3"),
                   row("Aktualizácie", update, "chyba",
                       "Server neponúkol post-kvantové spojenie — Tarvion sa k nemu nepripojí", "X25519 · TLS 1.3")}));
  // The keys in the order the front end reads them.
  ASSERT_TRUE(rows.is_array() && rows.size() == 2);
  std::vector<std::string> keys;
  for (const auto& [k, v] : rows[0].items()) keys.push_back(k);
  // politika came later: added at the end, so earlier readers find theirs where they were.
  EXPECT_EQ(keys, (std::vector<std::string>{"skupina", "nazov", "adresa", "uroven", "popis", "detail", "politika"}));
}

TEST_F(SecurityOverviewThroughDispatch, AccountsCompanionPlatformAndDav) {
  // Under a policy of the test's own that allows TLS 1.2 (a machine's may not).
  if (!testing::continue_under_policy(testing::suite_tls_policy())) return;
  Peer dovecot("dovecot");
  Peer tls12("openssl-s-server", "-tls1_2 -groups X25519");
  ASSERT_TRUE(dovecot.ok() && tls12.ok());
  trust(tls12);
  ASSERT_TRUE(testing::add_builtin_roots_for_tests(testing::read_text_file(dovecot.get("CA_FILE"))));
  // The mail clients check against the system store: one file for every authority of a
  // mail server.
  std::ofstream(dir_ / "both.pem") << testing::read_text_file((dir_ / "ca.pem").string())
                                   << testing::read_text_file(dovecot.get("CA_FILE"))
                                   << testing::read_text_file(tls12.get("CA"));
  ::setenv("SSL_CERT_FILE", (dir_ / "both.pem").c_str(), 1);

  // Dovecot's IMAP behind our hybrid TLS: one sync records what it negotiated.
  auto pq_options = server_options();
  pq_options.handler = testing::forward_handler(static_cast<uint16_t>(dovecot.port("IMAP_PORT")));
  auto pq_imap = start_server(pq_options);
  ASSERT_TRUE(pq_imap);
  uint16_t silent_port = 0;
  Socket silent = testing::listen_loopback(silent_port);
  testing::RefusingPort refusing;
  const uint16_t closed_port = refusing.port();

  const int imaps = dovecot.port("IMAPS_PORT");
  add_account("a@example.test", dovecot.get("USER"), dovecot.get("PASSWORD"), imaps, tls12.port("PORT"));
  add_account("b@example.test", dovecot.get("USER2"), dovecot.get("PASSWORD2"), imaps, tls12.port("PORT"));
  const Json pq_account =
      add_account("pq@example.test", dovecot.get("USER"), dovecot.get("PASSWORD"), pq_imap->port(), silent_port);
  ASSERT_TRUE(ok("list_folders", Json{{"accountId", pq_account["id"]}})["folders"].is_array());
  ASSERT_EQ(pq_imap->handshakes().size(), 1u);

  auto profile = load_profile(*store);
  ASSERT_TRUE(profile);
  profile->kabrix.url = "https://127.0.0.1:" + std::to_string(pq->port()) + "/";
  DavAccount dav;
  dav.name = "Kontakty";
  dav.carddav_url = "https://127.0.0.1:" + std::to_string(closed_port) + "/dav/";
  dav.caldav_url = "https://127.0.0.1:" + std::to_string(closed_port) + "/cal/";
  DavAccount home;  // plain HTTP on this machine: reached, with the password, unencrypted
  home.name = "Doma";
  home.carddav_url = "http://127.0.0.1:" + std::to_string(silent_port) + "/";
  profile->dav = {dav, home};
  ASSERT_TRUE(save_profile(*store, *profile));

  const Json accounts = ok("list_accounts", Json::object());
  ASSERT_EQ(accounts.size(), 3u);
  std::string first_dovecot = accounts[0]["email"] == "pq@example.test" ? accounts[1]["email"] : accounts[0]["email"];

  const Json rows = ok("zabezpecenie_prehlad", Json::object());
  auto line = [](const Json& r) {
    return r["skupina"].get<std::string>() + " | " + r["nazov"].get<std::string>() + " | " +
           r["uroven"].get<std::string>() + " | " + r["popis"].get<std::string>() + " | " +
           r["detail"].get<std::string>();
  };
  std::vector<std::string> got;
  for (const auto& r : rows) got.push_back(line(r));
  // Store order decides which mail rows come first; the checks below go by name.
  auto find = [&](const std::string& prefix) -> std::string {
    for (const auto& g : got)
      if (g.starts_with(prefix)) return g;
    return "(none: " + prefix + ")";
  };
  ASSERT_EQ(got.size(), 9u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[2],
            "Naše servery | Kabrix | pq | Náš server — iné ako post-kvantové spojenie Tarvion nepustí | "
            "X25519MLKEM768 · TLS 1.3");
  // Two accounts on one server: one IMAP and one SMTP row, named after the first.
  EXPECT_EQ(find("Pošta | Prijímanie (IMAP) · " + first_dovecot),
            "Pošta | Prijímanie (IMAP) · " + first_dovecot +
                " | klasicke | Server post-kvantové zatiaľ nevie | X25519 · TLS 1.3");
  EXPECT_EQ(find("Pošta | Odosielanie (SMTP) · " + first_dovecot),
            "Pošta | Odosielanie (SMTP) · " + first_dovecot +
                " | system | Server post-kvantové zatiaľ nevie | server ponúka X25519 · TLS 1.2");
  // The hybrid IMAP row comes from the recorded facts: no further handshake.
  EXPECT_EQ(find("Pošta | Prijímanie (IMAP) · pq@"),
            "Pošta | Prijímanie (IMAP) · pq@example.test | pq | Server to vie a Tarvion to využíva | X25519MLKEM768 · "
            "TLS 1.3");
  EXPECT_EQ(pq_imap->handshakes().size(), 1u);
  // The server that never answers is an error within its time-out.
  EXPECT_EQ(find("Pošta | Odosielanie (SMTP) · pq@"),
            "Pošta | Odosielanie (SMTP) · pq@example.test | chyba | Nepodarilo sa overiť | Connection timed out (os "
            "error 110)");
  EXPECT_EQ(got[7],
            "Kontakty a kalendáre | Kontakty | chyba | Nepodarilo sa overiť | Connection refused (os error 111)");
  EXPECT_EQ(got[8],
            "Kontakty a kalendáre | Doma | nesifrovane | Nešifrované — heslo aj údaje idú po sieti čitateľne | "
            "nešifrované http");
  int mail_rows = 0;
  for (int i = 3; i < 7; ++i) mail_rows += got[i].starts_with("Pošta | ");
  EXPECT_EQ(mail_rows, 4);
}

}  // namespace
}  // namespace tarvion::app
