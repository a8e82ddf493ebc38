/*
 * Runs the named client configurations through real handshakes, first over an in-memory BIO pair
 * and then over loopback, and checks the group, protocol version and error class that result. The
 * fixture creates a test CA and trusts it both as a built-in root and through SSL_CERT_FILE, so
 * configurations of either trust kind accept the test server. Tests that change this trust ask for
 * their configuration after the change, because a configuration reflects the roots in force when
 * it is requested. The closing tests compare SSL_CTX pointers to tell a reused configuration from
 * a rebuilt one, and apply configurations to a context that cannot support them.
 */
#include "tls/tls_config.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tls/tls_failure.hpp"
#include "tls/tls_stream.hpp"
#include "tls/tests/tls_fixture.hpp"

namespace tarvion {
namespace {

using testing::TlsFixture;

// Holds the builder function rather than a built configuration, because the fixture's trust is not
// yet in place when a static array is initialised; the name only labels failure messages.
struct Named {
  const char* name;
  Result<TlsConfig> (*build)();
};
const Named kOwnConfigs[] = {
    {"shared", shared_tls_client_config},
    {"strict", strict_pq_client_config},
    {"imap", imap_tls_client_config},
    {"default", default_tls_client_config},
};

class TlsConfigTest : public TlsFixture {
 protected:
  // The address dialled and the name verified are separate arguments, which lets a test present a
  // wrong name to a server that is reachable. The socket is moved into the TLS stream, and a TCP
  // failure is returned as the same kind of Result, so callers print error().text without knowing
  // which step failed.
  Result<TlsStream> connect(const TlsConfig& config, uint16_t port, std::string_view name = "localhost") {
    auto sock = tcp_connect("127.0.0.1", port, {});
    if (!sock) return fail(sock.error());
    // Five seconds each way makes a stuck handshake fail the test instead of hanging it.
    EXPECT_TRUE(sock->set_timeouts(std::chrono::seconds(5), std::chrono::seconds(5)));
    return TlsStream::connect(std::move(*sock), config, name);
  }
};

// Client and server driven by hand through a BIO pair: no socket involved.
TEST_F(TlsConfigTest, EveryOwnConfigurationNegotiatesTheHybridGroupInMemory) {
  auto server_ctx = testing::new_tls_server_ctx(server_options());
  ASSERT_TRUE(server_ctx) << server_ctx.error().text;
  for (const auto& [name, build] : kOwnConfigs) {
    auto config = build();
    ASSERT_TRUE(config) << name << ": " << config.error().text;
    SSL* client = SSL_new(config->ssl_ctx());
    SSL* server = SSL_new(*server_ctx);
    // Without this the chain would be verified but no host name compared with the certificate.
    SSL_set1_host(client, "localhost");
    BIO *cb = nullptr, *sb = nullptr;
    ASSERT_EQ(BIO_new_bio_pair(&cb, 0, &sb, 0), 1);
    // Passing one BIO for both reading and writing hands over a single reference, so SSL_free
    // releases it and the test must not free cb or sb itself.
    SSL_set_bio(client, cb, cb);
    SSL_set_bio(server, sb, sb);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
    int c = 0, s = 0;
    // Neither side blocks here: a call that needs bytes the peer has not written returns -1, so
    // the two take turns. In a full TLS 1.3 handshake round 0 carries the client hello and the
    // server's flight, and round 1 lets the client finish and then the server. The limit of 20
    // only stops a handshake that makes no progress.
    for (int round = 0; round < 20 && (c != 1 || s != 1); ++round) {
      if (c != 1) c = SSL_do_handshake(client);
      if (s != 1) s = SSL_do_handshake(server);
    }
    EXPECT_EQ(c, 1) << name;
    EXPECT_EQ(s, 1) << name;
    // 0x11EC is the group number of X25519MLKEM768; asking both ends shows that they agree on it.
    EXPECT_EQ(tls_group_id(client), 0x11ECu) << name;
    EXPECT_EQ(tls_group_id(server), 0x11ECu) << name;
    EXPECT_EQ(tls_group_name(client), "X25519MLKEM768") << name;
    EXPECT_EQ(tls_version_name(client), "TLSv1_3") << name;
    // Application data passes both ways under the hybrid secret.
    size_t n = 0;
    char buf[8];
    EXPECT_EQ(SSL_write_ex(client, "ping", 4, &n), 1);
    EXPECT_EQ(SSL_read_ex(server, buf, sizeof buf, &n), 1);
    EXPECT_EQ(std::string(buf, n), "ping") << name;
    SSL_free(client);
    SSL_free(server);
    // OpenSSL's error queue belongs to the thread, so entries left by this round could be taken
    // for errors of the next.
    ERR_clear_error();
  }
  // Each SSL held its own reference to the context; this drops the one the test owns.
  SSL_CTX_free(*server_ctx);
}

TEST_F(TlsConfigTest, EveryOwnConfigurationNegotiatesTheHybridGroupOverLoopback) {
  auto server = start_server(server_options());
  ASSERT_TRUE(server);
  // Tells the wait below how many handshakes to expect: four configurations times two host names,
  // plus one system connection, gives 9.
  size_t expected = 0;
  for (const auto& [name, build] : kOwnConfigs) {
    auto config = build();
    ASSERT_TRUE(config) << name;
    // Both spellings reach the same server, so its certificate has to cover the DNS name as well
    // as the IP address.
    for (std::string_view host : {"localhost", "127.0.0.1"}) {
      auto stream = connect(*config, server->port(), host);
      ASSERT_TRUE(stream) << name << " " << host << ": " << stream.error().text;
      EXPECT_EQ(stream->facts(), (TlsFacts{"TLSv1_3", "X25519MLKEM768", "tarvion"})) << name;
      ASSERT_TRUE(stream->write_all("hello\n"));
      uint8_t buf[16];
      auto n = stream->read(buf);
      ASSERT_TRUE(n) << n.error().text;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "hello\n");
      stream->close_notify();
      ++expected;
    }
  }
  // The stand-in for the system library verifies too, and records only its engine.
  auto system = connect(*system_tls_client_config(), server->port());
  ASSERT_TRUE(system) << system.error().text;
  EXPECT_EQ(system->facts(), (TlsFacts{"", "", "system"}));
  ++expected;
  // In TLS 1.3 the client finishes before the server has read its last message, so the records may
  // lag behind the streams; reading them without this wait would be a race.
  ASSERT_TRUE(server->wait_for_handshakes(expected, std::chrono::seconds(5)));
  auto records = server->handshakes();
  // Relies on the system connection having been opened last, which puts its record at the back.
  records.pop_back();  // the system library's own choice of group is not ours to check
  for (const auto& h : records) EXPECT_EQ(h.group_id, 0x11ECu);
}

// A server without the hybrid group: the strict configuration refuses it, as an
// incompatible peer; the others fall back to X25519.
TEST_F(TlsConfigTest, ServerWithoutHybridGroup) {
  auto options = server_options("X25519");
  auto server = start_server(options);
  ASSERT_TRUE(server);
  for (auto build : {shared_tls_client_config, imap_tls_client_config}) {
    auto stream = connect(*build(), server->port());
    ASSERT_TRUE(stream) << stream.error().text;
    EXPECT_EQ(stream->facts(), (TlsFacts{"TLSv1_3", "X25519", "tarvion"}));
  }
  // These two offer X25519MLKEM768 alone, so they share no group with this server and the
  // handshake cannot go on.
  for (auto build : {strict_pq_client_config, default_tls_client_config}) {
    auto stream = connect(*build(), server->port());
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().kind, CoreErrorKind::Tls);
    EXPECT_EQ(classify_tls_failure(stream.error()), ErrorId::TlsIncompatible) << stream.error().text;
  }
}

TEST_F(TlsConfigTest, RefusedCertificates) {
  auto server = start_server(server_options());
  ASSERT_TRUE(server);
  struct Case {
    const char* what;
    Result<TlsConfig> (*build)();
    const char* host;
    bool drop_test_roots;
  };
  // The order of rows matters: dropping the test roots is not undone within the test, so the rows
  // that need a trusted chain come first. Those two fail on the name alone, the last two on the
  // chain alone.
  const Case cases[] = {
      {"name not in the certificate", shared_tls_client_config, "tarvion.invalid", false},
      {"address not in the certificate", imap_tls_client_config, "127.0.0.2", false},
      {"test root unknown to the built-in set", shared_tls_client_config, "localhost", true},
      {"test root unknown to the system store", imap_tls_client_config, "localhost", true},
  };
  for (const auto& c : cases) {
    if (c.drop_test_roots) {
      // Must run before c.build(), which then sees neither trust source naming the test CA.
      testing::clear_builtin_roots_for_tests();
      ::unsetenv("SSL_CERT_FILE");
    }
    auto stream = connect(*c.build(), server->port(), c.host);
    ASSERT_FALSE(stream) << c.what;
    EXPECT_EQ(classify_tls_failure(stream.error()), ErrorId::CertificateRefused)
        << c.what << ": " << stream.error().text;
  }
}

TEST_F(TlsConfigTest, ServerNameMustBeAHostOrAddress) {
  auto server = start_server(server_options());
  ASSERT_TRUE(server);
  // The TCP connection succeeds for each of these, so the refusal comes from the name check: an
  // empty name, a space, an empty label and a leading hyphen.
  for (std::string_view bad : {"", "mail server", "a..b", "-x.example", "ex ample.com"}) {
    auto stream = connect(*shared_tls_client_config(), server->port(), bad);
    ASSERT_FALSE(stream) << bad;
    EXPECT_EQ(stream.error().text, "invalid dns name");
  }
  EXPECT_TRUE(is_dns_name("imap.example.com"));
  EXPECT_TRUE(is_dns_name("localhost."));
  EXPECT_TRUE(is_ip_literal("::1"));
  // A dotted quad has the shape of a host name but counts as an address; a trailing dot, as above,
  // is still a host name.
  EXPECT_FALSE(is_dns_name("127.0.0.1"));
}

// A peer that accepts the connection and then says nothing: the read time-out ends
// the handshake instead of a wait without end.
TEST_F(TlsConfigTest, SilentServerTimesOut) {
  uint16_t port = 0;
  // Nobody calls accept: the kernel completes the TCP connection from the listen backlog. The
  // listener has to stay in scope, since closing it would reset the connection instead of leaving
  // it silent.
  Socket listener = testing::listen_loopback(port);
  auto sock = tcp_connect("127.0.0.1", port, {});
  ASSERT_TRUE(sock);
  ASSERT_TRUE(sock->set_timeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300)));
  auto start = std::chrono::steady_clock::now();
  auto stream = TlsStream::connect(std::move(*sock), *shared_tls_client_config(), "localhost");
  ASSERT_FALSE(stream);
  // Ten times the 300 ms limit: roomy enough for a slow machine, yet below the five seconds used
  // elsewhere.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(stream.error().code, ETIMEDOUT) << stream.error().text;
  EXPECT_EQ(classify_tls_failure(stream.error()), ErrorId::Dropped);
}

TEST(TlsConfig, NamedConfigurationsHaveTheirListsAndTrust) {
  auto a = shared_tls_client_config();
  ASSERT_TRUE(a);
  // Vector equality compares the order too, so moving a group within the list fails this test.
  EXPECT_EQ(a->groups(), (std::vector<std::string>{"X25519MLKEM768", "X25519", "secp256r1", "secp384r1"}));
  EXPECT_EQ(strict_pq_client_config()->groups(), std::vector<std::string>{"X25519MLKEM768"});
  EXPECT_EQ(default_tls_client_config()->groups(), std::vector<std::string>{"X25519MLKEM768"});
  EXPECT_EQ(a->trust(), TlsTrust::BuiltinRoots);
  EXPECT_EQ(imap_tls_client_config()->trust(), TlsTrust::SystemStore);
  EXPECT_EQ(system_tls_client_config()->engine(), "system");
  EXPECT_TRUE(install_default_tls_provider());
}

// One configuration per kind serves the process while its trust inputs stay as they
// were; a change of any of them (a test root, the CA file's path or its contents)
// gives a newly built one, and build_tls_config always builds anew.
TEST_F(TlsConfigTest, NamedConfigurationsAreBuiltOnceUntilTheirTrustChanges) {
  for (const auto& [name, build] : kOwnConfigs) {
    auto a = build(), b = build();
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->ssl_ctx(), b->ssl_ctx()) << name;
  }
  auto fresh = build_tls_config(TlsConfigKind::Shared);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->ssl_ctx(), shared_tls_client_config()->ssl_ctx());

  std::stringstream pem;
  pem << std::ifstream(dir_ / "ca.pem").rdbuf();
  auto builtin = shared_tls_client_config();
  // SetUp already added this same PEM, so adding it again counts as a change even though no new
  // root is introduced.
  ASSERT_TRUE(testing::add_builtin_roots_for_tests(pem.str()));
  EXPECT_NE(shared_tls_client_config()->ssl_ctx(), builtin->ssl_ctx());

  const std::string ca_file = (dir_ / "ca-copy.pem").string();
  { std::ofstream(ca_file) << pem.str(); }
  ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  auto system = imap_tls_client_config();
  ASSERT_TRUE(system);
  EXPECT_EQ(imap_tls_client_config()->ssl_ctx(), system->ssl_ctx());
  // Rewritten in place with other contents: same path, other size.
  { std::ofstream(ca_file) << pem.str() << pem.str(); }
  // The doubled file names the same root as before, so a new context here shows that the file's
  // state matters and not just the set of roots in it.
  auto rewritten = imap_tls_client_config();
  ASSERT_TRUE(rewritten);
  EXPECT_NE(rewritten->ssl_ctx(), system->ssl_ctx());
  ::unsetenv("SSL_CERT_FILE");
  // Removing the variable changes the path as well, so the context built for the copy must not be
  // reused.
  EXPECT_NE(imap_tls_client_config()->ssl_ctx(), rewritten->ssl_ctx());
}

// A context that refuses the lists (one made in a library context without our
// provider knows no X25519MLKEM768) gives the configuration's error value; nothing
// aborts.
TEST(TlsConfig, RefusedListsAreAnErrorValue) {
  OSSL_LIB_CTX* bare = OSSL_LIB_CTX_new();
  SSL_CTX* bare_ctx = SSL_CTX_new_ex(bare, nullptr, TLS_client_method());
  ASSERT_NE(bare_ctx, nullptr);
  auto shared = apply_tls_config(bare_ctx, *shared_tls_client_config());
  ASSERT_FALSE(shared);
  // The display form puts the error's layer in front of its text; the strict check below reads the
  // bare text instead.
  EXPECT_EQ(core_error_display(shared.error()), "TLS: TLS 1.2/1.3");
  auto strict = apply_tls_config(bare_ctx, *strict_pq_client_config());
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().text, "TLS 1.3 s ML-KEM");
  EXPECT_FALSE(apply_tls_config(bare_ctx, TlsConfig{}));
  // The context belongs to the test even after apply_tls_config has failed on it, and it has to go
  // before the library context it was created in.
  SSL_CTX_free(bare_ctx);
  OSSL_LIB_CTX_free(bare);
}

}  // namespace
}  // namespace tarvion
