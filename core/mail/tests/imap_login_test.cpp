// What Dovecot cannot show: XOAUTH2 refused and retried, STARTTLS refused or skipped with
// PREAUTH. Small scripted IMAP servers behind our TLS test server.
#include <memory>
#include <mutex>
#include <vector>

#include "tarvion/imap/base64.hpp"
#include "mail/imap_client.hpp"
#include "support/own_words.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"
#include "tls/tests/tls_fixture.hpp"

namespace tarvion {
namespace {

// Reads one line (with its LF) from a reader that answers some bytes at a time.
template <class Read>
std::string read_line(Read&& read) {
  // Asking for one byte at a time keeps the reader from taking anything past the LF; after
  // STARTTLS the next bytes belong to the TLS handshake. If the peer closes or the read fails,
  // whatever has arrived is returned, possibly an empty string.
  std::string line;
  uint8_t c = 0;
  while (line.empty() || line.back() != '\n') {
    auto n = read(std::span<uint8_t>(&c, 1));
    if (!n || *n == 0) break;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

// Lines the scripted server received, for the test to look at.
struct Heard {
  // Guards lines, which the server's handler fills and the test body reads; tests hold it while
  // looking.
  std::mutex m;
  std::vector<std::string> lines;
  void add(std::string l) {
    std::lock_guard g(m);
    lines.push_back(std::move(l));
  }
};

// Adds to the TLS test server an in-memory vault, ready-made accounts and a scripted XOAUTH2
// server.
class ImapLogin : public testing::TlsFixture {
 protected:
  void SetUp() override {
    TlsFixture::SetUp();
    // A new backend for each test, so passwords and tokens stored by one do not reach the next.
    vault_use_backend(std::make_shared<MemoryCredentials>());
  }

  // The auth value "google" makes imap_connect ask the token source instead of sending a LOGIN.
  // The e-mail also forms the vault key of the token.
  Account google_account(uint16_t port) {
    Account a;
    a.id = "acc-1";
    a.email = "jana@gmail.test";
    a.username = "jana@gmail.test";
    a.imap_host = "127.0.0.1";
    a.imap_port = port;
    a.auth = "google";
    return a;
  }

  // A password account with its password in the vault.
  Account password_account(const std::string& id, uint16_t port, std::string host = "127.0.0.1") {
    // The password is filed under the account id, which is how imap_connect finds it.
    EXPECT_TRUE(vault_set(id, "heslo"));
    Account a;
    a.id = id;
    a.imap_host = std::move(host);
    a.imap_port = port;
    a.username = "jana";
    return a;
  }

  // Answers each AUTHENTICATE in turn with the given completion ("OK" or "NO ...").
  std::unique_ptr<testing::TlsTestServer> xoauth2_server(std::vector<std::string> completions,
                                                         std::shared_ptr<Heard> heard) {
    // The handler plays all the completions on one connection, one AUTHENTICATE each, so a retry
    // must come on the same session.
    auto o = server_options();
    // Both captures are copies, since the handler runs after this function has returned.
    o.handler = [completions, heard](testing::TlsServerConnection& c) {
      auto rd = [&](std::span<uint8_t> b) { return c.read(b); };
      (void)c.write_all("* OK stub ready\r\n");
      for (const std::string& done : completions) {
        std::string cmd = read_line(rd);
        heard->add(cmd);
        // The client's own tag is echoed back: "a2 AUTHENTICATE XOAUTH2" gives "a2".
        std::string tag = cmd.substr(0, cmd.find(' '));
        (void)c.write_all("+ \r\n");
        // The client's answer to the empty challenge, a line with the encoded token.
        heard->add(read_line(rd));
        if (!done.starts_with("OK")) {
          (void)c.write_all("+ eyJzdGF0dXMiOiI0MDEifQ==\r\n");
          // A refusal comes in two steps: an error report as a further challenge, which the client
          // has to answer, and only then the tagged NO. A refused attempt therefore adds three
          // lines to heard, an accepted one two.
          heard->add(read_line(rd));
        }
        (void)c.write_all(tag + " " + done + "\r\n");
      }
    };
    return start_server(std::move(o));
  }
};

TEST_F(ImapLogin, RefusedTokenIsDroppedAndTheNextTagUsesAFreshOne) {
  auto heard = std::make_shared<Heard>();
  auto server = xoauth2_server({"NO [AUTHENTICATIONFAILED] Invalid credentials", "OK done"}, heard);
  Account a = google_account(server->port());
  // A token is stored beforehand so that its removal after the refusal can be seen.
  ASSERT_TRUE(vault_set(google_token_key(a.email), R"({"token":"t1"})"));
  int calls = 0;
  // The first call gives the token that will be refused, the second a new one; the source writes
  // nothing to the vault itself.
  GoogleTokenSource tokens = [&](const Account&) -> Result<std::string> { return ++calls == 1 ? "t1" : "t2"; };

  auto s = imap_connect(a, tokens);
  ASSERT_TRUE(s) << core_error_display(s.error());
  // The session has used two tags, so the retry went on with a2 on the same connection.
  EXPECT_EQ(s->tag(), 2u);
  EXPECT_FALSE(vault_get(google_token_key(a.email)));
  std::lock_guard g(heard->m);
  // Three lines of the refused attempt and two of the accepted one.
  ASSERT_EQ(heard->lines.size(), 5u);
  EXPECT_EQ(heard->lines[0], "a1 AUTHENTICATE XOAUTH2\r\n");
  EXPECT_EQ(heard->lines[1], imap::base64_encode(xoauth2_sasl_string(a.username, "t1")) + "\r\n");
  EXPECT_EQ(heard->lines[2], "\r\n");  // the error report gets the empty response
  EXPECT_EQ(heard->lines[3], "a2 AUTHENTICATE XOAUTH2\r\n");
  EXPECT_EQ(heard->lines[4], imap::base64_encode(xoauth2_sasl_string(a.username, "t2")) + "\r\n");
}

// After the second refusal there is no third try: the script has two completions, and the error
// quotes the later refusal first ("second · first").
TEST_F(ImapLogin, RefusedTwiceNamesBothErrorsAndTheAccount) {
  auto heard = std::make_shared<Heard>();
  auto server = xoauth2_server({"NO first", "NO second"}, heard);
  Account a = google_account(server->port());
  GoogleTokenSource tokens = [](const Account&) -> Result<std::string> { return "t"; };
  auto s = imap_connect(a, tokens);
  ASSERT_FALSE(s);
  // The refused-login row, so the window asks about the login; the server's words of both
  // refusals only in the quote.
  EXPECT_EQ(s.error().id, ErrorId::GoogleLoginRefused);
  EXPECT_EQ(decided_kind(s.error()), ErrorKind::LoginRefused);
  EXPECT_EQ(core_error_display(s.error()),
            "IMAP: " + error_kind_filled(ErrorId::GoogleLoginRefused, {"jana@gmail.test"}, "second · first"));
  EXPECT_EQ(testing::english_word(core_error_display(s.error())), "");
}

// When no new token can be had, the token source's error is passed on as it is, without the "IMAP:
// " prefix and without the earlier refusal, because that is what the user has to solve.
TEST_F(ImapLogin, TokenServiceFailingOnTheRetryIsItsOwnError) {
  auto heard = std::make_shared<Heard>();
  auto server = xoauth2_server({"NO first"}, heard);
  Account a = google_account(server->port());
  int calls = 0;
  GoogleTokenSource tokens = [&](const Account&) -> Result<std::string> {
    if (++calls == 1) return "t";
    return fail(other_error("Kabrix nie je spárované na tomto zariadení"));
  };
  auto s = imap_connect(a, tokens);
  ASSERT_FALSE(s);
  EXPECT_EQ(core_error_display(s.error()), "Kabrix nie je spárované na tomto zariadení");
}

// On the wire greeting goes first, then before and answer together once the command has come. An
// empty answer closes the connection instead.
struct StarttlsCase {
  const char* name;
  const char* before;  // what the server sends before its tagged answer (after the greeting)
  const char* greeting;
  const char* answer;
  const char* error;  // empty: the session opens
};

TEST_F(ImapLogin, StarttlsExchange) {
  const StarttlsCase cases[] = {
      {"untagged lines skipped, bare OK", "* 1 EXISTS\r\n", "* OK hi\r\n", "V0 OK\r\n", ""},
      {"refused", "", "* OK hi\r\n", "V0 BAD not now \r\n",
       "IMAP: server odmietol zabezpečiť spojenie (STARTTLS) — skús port 993 so zabezpečením TLS alebo sa obráť na "
       "správcu "
       "servera („V0 BAD not now“)"},
      {"preauth greeting", "", "* PREAUTH welcome\r\n", "",
       "IMAP: server nepozdravil ako poštový server — skontroluj adresu a port servera v nastaveniach účtu („* PREAUTH "
       "welcome“)"},
      {"closed", "", "* OK hi\r\n", "", "IMAP: server zavrel spojenie pri STARTTLS"},
  };
  for (const StarttlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = server_options();
    // Plays the plain-text part. Returning true lets the server go on to the TLS handshake, false
    // ends the connection.
    o.before_tls = [c](Socket& s) {
      (void)s.write_all(std::string_view(c.greeting));
      // A client greeted with PREAUTH must not send STARTTLS, so no command is awaited.
      if (std::string_view(c.greeting).starts_with("* PREAUTH")) return false;
      std::string cmd = read_line([&](std::span<uint8_t> b) { return s.read(b); });
      if (cmd != "V0 STARTTLS\r\n" || !*c.answer) return false;
      (void)s.write_all(std::string(c.before) + c.answer);
      return std::string_view(c.answer).starts_with("V0 OK");
    };
    // No second greeting follows the handshake; the server waits for the LOGIN at once. Its tag is
    // a1, as V0 served only for STARTTLS.
    o.handler = [](testing::TlsServerConnection& conn) {
      std::string login = read_line([&](std::span<uint8_t> b) { return conn.read(b); });
      (void)conn.write_all(login.starts_with("a1 LOGIN \"jana\" \"heslo\"") ? "a1 OK in\r\n" : "a1 BAD what\r\n");
    };
    auto server = start_server(std::move(o));
    Account a = password_account("acc-2", server->port());
    a.imap_security = Security::Starttls;
    ::testing::internal::CaptureStderr();
    auto s = imap_connect(a);
    // Fetched before the checks, as a failing ASSERT leaves the function and would leave the
    // capture running.
    std::string err = ::testing::internal::GetCapturedStderr();
    if (!*c.error) {
      EXPECT_TRUE(s) << core_error_display(s.error()) << err;
      EXPECT_EQ(err, "");
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(core_error_display(s.error()), c.error);
      // The stderr line says that the first TLS engine failed and the system's is tried. The
      // server plays the same script for each connection, so the same text is expected there and
      // in the final error.
      EXPECT_EQ(err, "IMAP 127.0.0.1: naše TLS zlyhalo (" + std::string(c.error) + "), skúšam systémové\n");
    }
  }
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

// The same fixture under its own suite name, for connections that fail at the handshake, the
// greeting or the login.
class ImapGreeting : public ImapLogin {};

// The handshake succeeds and the server closes before any greeting. That has to read as a lost
// connection, not as a server with a wrong greeting.
TEST_F(ImapGreeting, ServerClosingAfterTheHandshakeIsConnectionLost) {
  auto o = server_options();
  o.handler = [](testing::TlsServerConnection& c) { c.close_notify(); };
  auto server = start_server(std::move(o));
  Account a = password_account("acc-3", server->port(), "localhost");
  auto s = imap_connect(a);
  ASSERT_FALSE(s);
  EXPECT_EQ(core_error_display(s.error()), "IMAP: spojenie so serverom sa prerušilo — skús to znova; ak sa to opakuje, skontroluj pripojenie na internet");
}

// A wrong password: the server's refusal in Slovak with what to check, its words after it.
TEST_F(ImapGreeting, ARefusedLoginReadsInSlovakWithTheServersWords) {
  // The script can answer with a fixed a1 because LOGIN is the first command on the connection.
  // Only the text after NO reaches the quote.
  auto o = server_options();
  o.handler = [](testing::TlsServerConnection& c) {
    (void)c.write_all("* OK ready\r\n");
    (void)read_line([&](std::span<uint8_t> b) { return c.read(b); });
    (void)c.write_all("a1 NO Login failed.\r\n");
  };
  auto server = start_server(std::move(o));
  auto s = imap_connect(password_account("acc-5", server->port()));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().id, ErrorId::LoginRefused);
  EXPECT_EQ(core_error_display(s.error()),
            "IMAP: server odmietol prihlásenie — skontroluj používateľské meno a heslo účtu (niektoré služby chcú "
            "heslo aplikácie) („Login failed.“)");
}

// A plain IMAP port given as implicit TLS: its greeting is no TLS record.
TEST_F(ImapGreeting, APlainPortGivenAsTlsSaysToTryStarttls) {
  auto o = server_options();
  // Waits for the client's first TLS bytes, ignores them and answers in plain text; false keeps
  // the server from starting a handshake.
  o.before_tls = [](Socket& sock) {
    uint8_t hello[512];
    (void)sock.read(std::span<uint8_t>(hello, sizeof hello));
    (void)sock.write_all("* OK plain IMAP ready\r\n");
    return false;
  };
  auto server = start_server(std::move(o));
  ::testing::internal::CaptureStderr();
  auto s = imap_connect(password_account("acc-6", server->port()));
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().id, ErrorId::NotTls);
  EXPECT_TRUE(
      core_error_display(s.error()).starts_with("IMAP: tento port nepoužíva TLS — skús STARTTLS alebo port 993 (IMAP)"))
      << core_error_display(s.error());
  // The quote ends with the TLS library's own complaint: it took the bytes of "* OK" for a record
  // header and found no valid version there.
  EXPECT_NE(core_error_display(s.error()).find("wrong version number“)"), std::string::npos);
}

// Both engines refuse a certificate no trusted authority signed: the user reads the
// kind in Slovak, the library's words only in quotes after it.
TEST_F(ImapGreeting, ARefusedCertificateReadsInSlovakByItsKind) {
  auto server = start_server(server_options());
  ::unsetenv("SSL_CERT_FILE");  // the test CA is no longer trusted by the system store
  ::testing::internal::CaptureStderr();
  auto s = imap_connect(password_account("acc-7", server->port()));
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().id, ErrorId::CertificateRefused);
  // The part in quotes is the library's error text word for word, so a library that words it
  // differently fails this check.
  EXPECT_EQ(core_error_display(s.error()),
            "IMAP: certifikát servera nie je dôveryhodný — skontroluj adresu servera; ak je správna, jeho správca "
            "musí certifikát obnoviť („error:0A000086:SSL routines::certificate verify failed (self-signed "
            "certificate in certificate chain)“)");
}

// A carriage return inside the name could end the LOGIN line early and turn the rest into another
// command, so the client has to refuse it before writing.
TEST_F(ImapGreeting, UserNameWithACarriageReturnSendsNoLogin) {
  auto heard = std::make_shared<Heard>();
  auto o = server_options();
  o.handler = [heard](testing::TlsServerConnection& c) {
    (void)c.write_all("* OK ready\r\n");
    heard->add(read_line([&](std::span<uint8_t> b) { return c.read(b); }));
  };
  auto server = start_server(std::move(o));
  Account a = password_account("acc-4", server->port());
  a.username = "ja\rna";
  auto s = imap_connect(a);
  ASSERT_FALSE(s);
  EXPECT_EQ(core_error_display(s.error()), "IMAP: text obsahuje znak, ktorý sa serveru nedá poslať — odstráň z mena, hesla alebo názvu priečinka riadkové zlomy a iné riadiace znaky („Invalid character in input: '\\r'“)");
  server.reset();  // the server saw the connection end without a line
  // Locked only after the reset, since holding it sooner would keep the handler out of add.
  std::lock_guard g(heard->m);
  // The one entry is the handler's single read, which ended without a byte. Had any part of a
  // LOGIN been sent, it would stand here.
  ASSERT_EQ(heard->lines.size(), 1u);
  EXPECT_EQ(heard->lines[0], "");
}

}  // namespace
}  // namespace tarvion
