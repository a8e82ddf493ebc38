// SMTP delivery against a real SMTP server (aiosmtpd), directly for the system TLS
// library and behind our own X25519MLKEM768 test server for the own TLS client.
#include "mail/smtp_client.hpp"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/peers.hpp"
#include "support/policy_child.hpp"
#include "tls/testing/tls_test_server.hpp"
#include "tls/tls_facts.hpp"

namespace tarvion {
namespace {

using testing::Peer;

// A server that offers no login Tarvion knows gets no message.
const std::string kNoMechanismText =
    "SMTP: odosielací server neponúka žiadny spôsob prihlásenia, ktorý Tarvion pozná — skontroluj port a zabezpečenie "
    "odosielania v nastaveniach účtu; ak sú správne, obráť sa na správcu servera";

// Reads in binary so that a stored message keeps its CR LF bytes and can be compared byte for byte
// with the sent copy. A file that can't be opened gives an empty string.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file gives no lines, so an event count is 0 before the server has logged anything.
std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// start() has to come first: start_pq_front(), account(), password() and the helpers that read
// events or mail all dereference peer_. Tests then send through the client and check both its
// answer and the files the server wrote.
class SmtpClientTest : public ::testing::Test {
 protected:
  // May be called again within a test: the new peer replaces the old one, and SSL_CERT_FILE moves
  // to the new peer's CA, so that the client accepts its certificate.
  void start(const std::string& args = "") {
    peer_ = std::make_unique<Peer>("smtp", args);
    ASSERT_TRUE(peer_->ok());
    ::setenv("SSL_CERT_FILE", peer_->get("CA").c_str(), 1);
  }
  // The environment belongs to the whole process, so the next test must not inherit a path to this
  // peer's CA.
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  // Our own TLS server (X25519MLKEM768 only) in front of the plain listener.
  void start_pq_front(const std::string& cert_dir = "", std::string groups = "X25519MLKEM768", int max_version = 0) {
    testing::TlsTestServerOptions o;
    o.max_version = max_version;
    // An empty cert_dir takes the peer's own certificate, which the client trusts after start().
    // Another directory brings a chain from a CA that SSL_CERT_FILE does not name.
    std::filesystem::path dir = cert_dir.empty() ? peer_->dir() / "ca" : std::filesystem::path(cert_dir);
    o.cert_chain_file = (dir / "server-chain.pem").string();
    o.key_file = (dir / "server.key").string();
    o.groups = std::move(groups);
    // The front ends TLS and passes the bytes on to the plain listener, so mail sent through it is
    // logged with the prefix "plain", not "tls".
    o.handler = testing::forward_handler(static_cast<uint16_t>(peer_->port("PLAIN_PORT")));
    auto s = testing::TlsTestServer::start(std::move(o));
    ASSERT_TRUE(s) << s.error().text;
    front_ = std::move(*s);
  }

  // The port and the starttls flag must fit the same listener. The default auth makes it a
  // password account; "google" makes the client log in with a token.
  Account account(uint16_t port, bool starttls, std::string auth = "heslo") const {
    Account a;
    a.id = "id-1";
    a.name = "Peter Ďurčo";
    a.email = "peter@example.sk";
    a.username = peer_->get("USER");
    a.auth = std::move(auth);
    a.smtp_host = "127.0.0.1";
    a.smtp_port = port;
    a.smtp_security = starttls ? Security::Starttls : Security::ImplicitTls;
    return a;
  }
  // The source captures the fixture and reads the password at each call, so it must not outlive
  // the test.
  SmtpSecretSource password() const {
    return [this](const Account&) -> Result<std::string> { return peer_->get("PASSWORD"); };
  }
  static Outgoing message() {
    Outgoing m;
    m.to = {"Ján <jan@example.sk>"};
    m.bcc = {"skryty@example.sk"};
    m.subject = "Skúška";
    m.html = "<p>Ahoj</p>";
    return m;
  }

  // Matches whole lines and counts from the peer's start, so numbers add up over a test: two
  // connections for a first send and one for a second are expected as 3.
  int count(const std::string& event) const {
    auto all = lines(peer_->get("EVENTS"));
    return static_cast<int>(std::count(all.begin(), all.end(), event));
  }
  // The server leaves a .json file with the envelope for each message, and an .eml file of the
  // same name with its bytes. Directory order is unspecified, hence the sort; no directory yet
  // means no mail.
  std::vector<std::filesystem::path> received() const {
    std::vector<std::filesystem::path> out;
    if (!std::filesystem::exists(peer_->get("MAIL_DIR"))) return out;
    for (auto& e : std::filesystem::directory_iterator(peer_->get("MAIL_DIR")))
      if (e.path().extension() == ".json") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The host must stay the same as smtp_host in account(), or lookups would miss what the client
  // recorded.
  std::string key(uint16_t port) const { return tls_facts_key("smtp", "127.0.0.1", port); }

  // Declared before front_, so it is destroyed after it: the front forwards to this peer's port.
  std::unique_ptr<Peer> peer_;
  std::unique_ptr<testing::TlsTestServer> front_;
};

// The first send makes two connections: a test that logs in and ends with NOOP, then the delivery.
// The recorded facts spare the second send the test, so connections go from 2 to 3 and NOOP stays
// at 1.
TEST_F(SmtpClientTest, HybridServerIsTestedOnceThenUsedDirectly) {
  start();
  start_pq_front();
  auto acc = account(front_->port(), false);
  auto sent = smtp_send_message(acc, message(), password());
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  EXPECT_EQ(count("plain connect"), 2);
  EXPECT_EQ(count("plain noop"), 1);
  EXPECT_EQ(count("plain auth PLAIN ok"), 2);
  EXPECT_EQ(tls_facts_lookup(key(front_->port())), (TlsFacts{"TLSv1_3", "X25519MLKEM768", "tarvion"}));
  // Waiting for two handshakes makes index 1 below valid; that one is the delivery's, the first
  // being the test's.
  ASSERT_TRUE(front_->wait_for_handshakes(2, std::chrono::seconds(5)));
  EXPECT_EQ(front_->handshakes()[1].group_id, 0x11ECu);
  EXPECT_EQ(count("plain ehlo " + smtp_ehlo_name()), 2);

  // What the server received is what the sent copy holds, and Bcc is only in the envelope.
  auto got = received();
  ASSERT_EQ(got.size(), 1u);
  // A copy, because got[0] must go on naming the .json file that is read below.
  auto eml = got[0];
  eml.replace_extension(".eml");
  EXPECT_EQ(slurp(eml), *sent);
  // The envelope lists To before Bcc and carries bare addresses, without the display name.
  EXPECT_NE(slurp(got[0]).find(R"("rcpt_tos": ["jan@example.sk", "skryty@example.sk"])"), std::string::npos)
      << slurp(got[0]);
  EXPECT_NE(slurp(got[0]).find(R"("mail_from": "peter@example.sk")"), std::string::npos);
  EXPECT_EQ(sent->find("skryty"), std::string::npos);

  ASSERT_TRUE(smtp_send_message(acc, message(), password()));
  EXPECT_EQ(count("plain connect"), 3);
  EXPECT_EQ(count("plain noop"), 1);
  EXPECT_EQ(received().size(), 2u);
}

TEST_F(SmtpClientTest, Tls12OnlyServerGoesToTheSystemLibraryForGood) {
  // Under a policy of the test's own that allows TLS 1.2 (a machine's may not).
  if (!testing::continue_under_policy(testing::suite_tls_policy())) return;
  // The own client needs TLS 1.3 for its hybrid group, so its test against this server has to fail
  // in the handshake.
  start("--tls12");
  auto acc = account(static_cast<uint16_t>(peer_->port("STARTTLS_PORT")), true);
  auto sent = smtp_send_message(acc, message(), password());
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  // Only the engine is recorded; version and group stay empty.
  EXPECT_EQ(tls_facts_lookup(key(acc.smtp_port)), (TlsFacts{"", "", "system"}));
  EXPECT_EQ(count("starttls connect"), 2);  // the failed test, then the delivery
  // The test never got as far as SMTP commands under TLS, so it left no NOOP.
  EXPECT_EQ(count("starttls noop"), 0);
  EXPECT_EQ(received().size(), 1u);

  ASSERT_TRUE(smtp_send_message(acc, message(), password()));
  // 2 + 1: the recorded engine is used at once, without another failing test.
  EXPECT_EQ(count("starttls connect"), 3);
  EXPECT_EQ(received().size(), 2u);
}

TEST_F(SmtpClientTest, WrongPasswordIsTriedOnceAndNothingIsRecorded) {
  start();
  start_pq_front();
  auto acc = account(front_->port(), false);
  // Stands in for the vault, so the server sees a well-formed login with a wrong password.
  auto wrong = [](const Account&) -> Result<std::string> { return std::string("zle-heslo"); };
  auto sent = smtp_send_message(acc, message(), wrong);
  ASSERT_FALSE(sent);
  EXPECT_EQ(core_error_display(sent.error()),
            "SMTP: server odmietol prihlásenie — skontroluj používateľské meno a heslo účtu (niektoré služby chcú "
            "heslo aplikácie) („535 5.7.8 Authentication credentials invalid“)");
  EXPECT_EQ(count("plain auth PLAIN refused"), 1);
  // The refusal came on the test connection and ended the send. Going on to a delivery would show
  // a second connection and offer the server the same wrong password again.
  EXPECT_EQ(count("plain connect"), 1);
  // TLS itself worked here, as the login got its answer through it, yet a failed login leaves no
  // facts behind.
  EXPECT_EQ(tls_facts_lookup(key(front_->port())), std::nullopt);
  EXPECT_TRUE(received().empty());
}

TEST_F(SmtpClientTest, NoRecipientFailsAfterTheSecretWithoutConnecting) {
  start();
  int asked = 0;
  // Counts how often the client asks for the secret, which shows the order: secret first, then the
  // check for recipients, then the network.
  auto counting = [&](const Account&) -> Result<std::string> {
    ++asked;
    return std::string("x");
  };
  Outgoing m = message();
  // Both lists have to be emptied, since a Bcc alone is still a recipient.
  m.to.clear();
  m.bcc.clear();
  auto sent = smtp_send_message(account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false), m, counting);
  ASSERT_FALSE(sent);
  EXPECT_EQ(core_error_display(sent.error()), "SMTP: správa nemá žiadneho príjemcu — doplň adresu do poľa Komu, Kópia alebo Skrytá kópia („missing destination address, invalid envelope“)");
  EXPECT_EQ(asked, 1);
  // The peer has written no event file, so not even a connection was made.
  EXPECT_FALSE(std::filesystem::exists(peer_->get("EVENTS")));

  auto missing = [](const Account&) -> Result<std::string> {
    return fail(keyring_error("No matching entry found in secure storage"));
  };
  // The error kind is Keyring, not one of SMTP: the missing secret stops the send before port 1 is
  // tried, and its error is passed on unchanged.
  auto no_secret = smtp_send_message(account(1, false), message(), missing);
  ASSERT_FALSE(no_secret);
  EXPECT_EQ(no_secret.error().kind, CoreErrorKind::Keyring);
}

TEST_F(SmtpClientTest, ClientErrors) {
  start("--mechanisms=XOAUTH2");
  // The plain listener offers no STARTTLS. The client has to stop there, since going on would send
  // the password unencrypted.
  auto no_starttls = smtp_send_message(account(static_cast<uint16_t>(peer_->port("PLAIN_PORT")), true), message(),
                                       password());
  ASSERT_FALSE(no_starttls);
  EXPECT_EQ(core_error_display(no_starttls.error()),
            "SMTP: odosielací server nevie zabezpečiť spojenie (STARTTLS) — skús port 465 so zabezpečením TLS alebo sa "
            "obráť na správcu servera");

  // TLS works on this port, but the server offers only XOAUTH2, which a password account can't
  // use.
  auto no_mech = smtp_send_message(account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false), message(),
                                   password());
  ASSERT_FALSE(no_mech);
  EXPECT_EQ(core_error_display(no_mech.error()), kNoMechanismText);
  EXPECT_TRUE(received().empty());
}

// The program's Slovak sentence, then the server's own words; a refused recipient says
// that nobody got the message, and what became of it decides whether it may be tried
// again: a 5xx is final, a 4xx is not, and a message whose answer was lost may have gone.
TEST_F(SmtpClientTest, RefusalsAndALostAnswerSayWhatBecameOfTheMessage) {
  start();
  // The address goes to Cc, beside the accepted To and Bcc of message(), so each row shows what
  // one bad recipient or one bad answer does to the whole message.
  struct Case {
    const char* rcpt;
    const char* text;
    SmtpFate fate;
    // A running total, as all rows share one peer: 0, 0, 0, then 1. A row added after the last one
    // would have to count its message too.
    size_t kept;  // messages the server holds afterwards
  };
  const Case cases[] = {
      {"nikto@example.sk",
       "SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
       "odmietnuté adresy a pošli správu znova („550 5.1.1 No such user“)",
       SmtpFate::Refused, 0},
      {"neskor@example.sk",
       "SMTP: správu nedostal nikto: odosielací server dočasne odmietol adresáta „neskor@example.sk“ — skús to znova o "
       "chvíľu („451 4.7.1 Greylisted, try again later“)",
       SmtpFate::NotSent, 0},
      {"odmietni@example.sk",
       "SMTP: odosielací server (SMTP) správu neprijal — skontroluj adresy a nastavenia odosielania a skús to znova "
       "(„554 5.6.0 Message content refused“)",
       SmtpFate::Refused, 0},
      {"prerus@example.sk", "SMTP: odosielací server prevzal celú správu, ale nepotvrdil ju: správa možno odišla",
       SmtpFate::Unknown, 1},
  };
  const Account acc = account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false);
  for (const auto& c : cases) {
    Outgoing m = message();
    m.cc = {c.rcpt};
    // Built and delivered in two steps because the error of smtp_deliver also carries the
    // message's fate, which the error of smtp_send_message is not asked for here.
    auto built = smtp_build_message(acc, m);
    ASSERT_TRUE(built);
    auto sent = smtp_deliver(acc, *built, password());
    ASSERT_FALSE(sent) << c.rcpt;
    // Compares only the beginning, so a row's text may leave out what follows it.
    EXPECT_TRUE(core_error_display(sent.error().error).starts_with(c.text)) << core_error_display(sent.error().error);
    EXPECT_EQ(sent.error().fate, c.fate) << c.rcpt;
    EXPECT_EQ(received().size(), c.kept) << c.rcpt;
  }
}

// Every recipient is asked before anything is decided, and one refusal sends to nobody: a
// greylisting server puts off each new recipient once, so a message to two of them goes to
// both at the second try; a final refusal names its addresses and is final. A message with
// a refused recipient never gets its end to the server, which keeps nothing.
TEST_F(SmtpClientTest, EveryRecipientIsAskedAndOneRefusalSendsToNobody) {
  start();
  const Account acc = account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false);
  auto deliver = [&](std::vector<std::string> to) {
    Outgoing m = message();
    m.to = std::move(to);
    // Without the Bcc of message() the envelope is exactly the list given, which the server's
    // record is compared with below.
    m.bcc.clear();
    auto built = smtp_build_message(acc, m);
    EXPECT_TRUE(built);
    return smtp_deliver(acc, *built, password());
  };

  // An accepted address stands between two that are put off, so stopping at the first refusal
  // would leave sivy2 unasked and out of the error text.
  auto first = deliver({"sivy1@example.sk", "jan@example.sk", "sivy2@example.sk"});
  ASSERT_FALSE(first);
  EXPECT_EQ(core_error_display(first.error().error),
            "SMTP: správu nedostal nikto: odosielací server dočasne odmietol adresátov „sivy1@example.sk“, "
            "„sivy2@example.sk“ — skús to znova o chvíľu („sivy1@example.sk 450 4.2.0 Greylisted, come back later; "
            "sivy2@example.sk 450 4.2.0 Greylisted, come back later“)");
  EXPECT_EQ(first.error().fate, SmtpFate::NotSent);
  EXPECT_EQ(count("tls rcpt sivy2@example.sk 450"), 1);
  EXPECT_TRUE(received().empty());
  // With every answer known before DATA, the client does not even begin the message.
  EXPECT_EQ(count("tls data"), 0);

  // The server has now seen both greylisted addresses once, so the same list passes whole.
  auto second = deliver({"sivy1@example.sk", "jan@example.sk", "sivy2@example.sk"});
  ASSERT_TRUE(second) << core_error_display(second.error().error);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_NE(slurp(received()[0]).find(R"(["sivy1@example.sk", "jan@example.sk", "sivy2@example.sk"])"),
            std::string::npos);

  // sivy3 is new to the server and gets its 450 after the 550 of nikto. The final refusal decides
  // the fate and the sentence, which names only nikto; the quoted server answers name both.
  auto mixed = deliver({"nikto@example.sk", "sivy3@example.sk", "jan@example.sk"});
  ASSERT_FALSE(mixed);
  EXPECT_EQ(
      core_error_display(mixed.error().error),
      "SMTP: správu nedostal nikto: odosielací server odmietol adresáta „nikto@example.sk“ — oprav alebo vynechaj "
      "odmietnuté adresy a pošli správu znova („nikto@example.sk 550 5.1.1 No such user; sivy3@example.sk 450 "
      "4.2.0 Greylisted, come back later“)");
  EXPECT_EQ(mixed.error().fate, SmtpFate::Refused);
  EXPECT_EQ(count("tls rcpt sivy3@example.sk 450"), 1);
  // Still the one message of the second try.
  EXPECT_EQ(received().size(), 1u);
}

// A local part that is not ASCII goes only through a server that offers SMTPUTF8, and then
// with it; elsewhere the message is refused before any address is given, naming the
// address. A domain in another script goes as A-labels wherever.
TEST_F(SmtpClientTest, InternationalAddressesAndSmtpUtf8) {
  for (bool offered : {false, true}) {
    // Each turn gets a fresh peer, so event counts and received mail start at nothing again, and
    // the account below must take its port from the new one.
    start(offered ? "--smtputf8" : "");
    const Account acc = account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false);
    auto deliver = [&](std::vector<std::string> to) {
      Outgoing m = message();
      m.to = std::move(to);
      m.bcc.clear();
      auto built = smtp_build_message(acc, m);
      EXPECT_TRUE(built);
      return smtp_deliver(acc, *built, password());
    };
    // Only the domain is not ASCII here, so it becomes xn--prklad-4va.sk and smtputf8 stays false
    // even in the turn where the server offers it.
    auto idn = deliver({"jan@príklad.sk"});
    ASSERT_TRUE(idn) << core_error_display(idn.error().error);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_NE(slurp(received()[0]).find(R"("rcpt_tos": ["jan@xn--prklad-4va.sk"], "smtputf8": false)"),
              std::string::npos)
        << slurp(received()[0]);

    auto utf8 = deliver({"ľubo@príklad.sk", "jan@example.sk"});
    if (!offered) {
      ASSERT_FALSE(utf8);
      EXPECT_EQ(core_error_display(utf8.error().error),
                "SMTP: správu nedostal nikto: odosielací server nevie doručiť adresu s diakritikou pred zavináčom "
                "(„ľubo@príklad.sk“) — napíš na inú adresu alebo odošli správu cez server, ktorý to vie (SMTPUTF8)");
      EXPECT_EQ(utf8.error().fate, SmtpFate::Refused);
      EXPECT_EQ(count("tls rcpt jan@xn--prklad-4va.sk 250"), 1);  // only the first message's
      // The plain ASCII recipient was not asked either: the check covers the whole list before the
      // first RCPT.
      EXPECT_EQ(count("tls rcpt jan@example.sk 250"), 0);
      EXPECT_EQ(received().size(), 1u);
    } else {
      // The local part travels as UTF-8 with the extension switched on, while the domain is still
      // sent as A-labels.
      ASSERT_TRUE(utf8) << core_error_display(utf8.error().error);
      ASSERT_EQ(received().size(), 2u);
      EXPECT_NE(
          slurp(received()[1]).find(R"("rcpt_tos": ["ľubo@xn--prklad-4va.sk", "jan@example.sk"], "smtputf8": true)"),
          std::string::npos)
          << slurp(received()[1]);
    }
  }
}

// A server with no AUTH at all is treated like one with no usable mechanism: the client does not
// fall back to sending without a login.
TEST_F(SmtpClientTest, ServerWithoutAuthGetsNoMessage) {
  start("--no-auth");
  auto sent = smtp_send_message(account(static_cast<uint16_t>(peer_->port("TLS_PORT")), false), message(),
                                password());
  ASSERT_FALSE(sent);
  EXPECT_EQ(core_error_display(sent.error()), kNoMechanismText);
  EXPECT_TRUE(received().empty());
}

TEST_F(SmtpClientTest, GoogleAccountSendsItsTokenWithXoauth2) {
  start();
  auto acc = account(static_cast<uint16_t>(peer_->port("STARTTLS_PORT")), true, "google");
  // For a Google account the secret source gives the access token in place of a password; the
  // account's auth value chooses the mechanism.
  auto token = [this](const Account&) -> Result<std::string> { return peer_->get("TOKEN"); };
  auto sent = smtp_send_message(acc, message(), token);
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  EXPECT_EQ(count("starttls auth XOAUTH2 ok"), 1);
}

TEST_F(SmtpClientTest, RecordedOwnEngineMovesToSystemWhenTheServerNoLongerAgrees) {
  // Under a policy of the test's own that allows TLS 1.2 (a machine's may not).
  if (!testing::continue_under_policy(testing::suite_tls_policy())) return;
  start();
  start_pq_front("", "X25519", TLS1_2_VERSION);  // answers our hybrid-only hello with handshake_failure
  uint16_t port = front_->port();
  // Recorded by hand so that the send starts with the own engine and skips the test. It has to
  // follow start_pq_front(), because the key contains the front's port.
  tls_facts_record(key(port), {"TLSv1_3", "X25519MLKEM768", "tarvion"});
  auto sent = smtp_send_message(account(port, false), message(), password());
  ASSERT_TRUE(sent) << core_error_display(sent.error());
  // The failed handshake replaces the record, and the same send still delivers through the system
  // library, so the user sees no error.
  EXPECT_EQ(tls_facts_lookup(key(port)), (TlsFacts{"", "", "system"}));
  EXPECT_EQ(received().size(), 1u);
}

TEST_F(SmtpClientTest, RecordedOwnEngineWithARefusedCertificateFailsAndStays) {
  start();
  testing::TempDir other("ca");
  std::string cmd = "'" + testing::source_path("scripts/peers/make-test-ca").string() + "' '" + other.path().string() + "'";
  // The script must have written the chain and key before the front below loads them.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // This certificate comes from the second CA, while SSL_CERT_FILE still names the peer's, so the
  // client can't verify it.
  start_pq_front(other.path().string());
  tls_facts_record(key(front_->port()), {"TLSv1_3", "X25519MLKEM768", "tarvion"});
  auto sent = smtp_send_message(account(front_->port(), false), message(), password());
  ASSERT_FALSE(sent);
  EXPECT_TRUE(
      core_error_display(sent.error()).starts_with("SMTP: " + error_kind_text(ErrorId::CertificateRefused) + " („"))
      << core_error_display(sent.error());
  // Unlike a failed agreement on TLS, a refused certificate does not move the server to the other
  // engine.
  EXPECT_EQ(tls_facts_lookup(key(front_->port()))->engine, "tarvion");
  // Nothing reached the listener behind the front, so neither the login nor the message was sent.
  EXPECT_FALSE(std::filesystem::exists(peer_->get("EVENTS")));
}

}  // namespace
}  // namespace tarvion
