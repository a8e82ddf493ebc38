// Our TLS client and server against independent implementations: OpenSSL's own
// s_server (without our provider) and headless Chromium, which offers X25519MLKEM768.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/policy_child.hpp"
#include "tls/tests/tls_fixture.hpp"
#include "tls/tls_config.hpp"
#include "tls/tls_facts.hpp"
#include "tls/tls_failure.hpp"
#include "tls/tls_stream.hpp"

namespace tarvion {
namespace {

using testing::Peer;

Result<TlsStream> connect_to(const TlsConfig& config, uint16_t port) {
  auto sock = tcp_connect("127.0.0.1", port, {std::chrono::seconds(6)});
  if (!sock) return fail(sock.error());
  (void)sock->set_timeouts(std::chrono::seconds(8), std::chrono::seconds(8));
  return TlsStream::connect(std::move(*sock), config, "localhost");
}

// Trust in a peer's certificate authority is process-wide state, so it is taken back after each
// test and cannot leak into the next.
class TlsPeersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::clear_builtin_roots_for_tests();
    ::unsetenv("SSL_CERT_FILE");
  }
  // Trusts the peer's authority by two roads: the built-in root set, and the file OpenSSL's
  // default lookup reads. It has to run before a configuration is built.
  void trust(const Peer& peer) {
    ASSERT_TRUE(testing::add_builtin_roots_for_tests(testing::read_text_file(peer.get("CA"))));
    ::setenv("SSL_CERT_FILE", peer.get("CA").c_str(), 1);
  }
};

TEST_F(TlsPeersTest, ClassicTls12ServerAcceptsSharedAndImapButNotStrict) {
  // Under a policy of the test's own that allows TLS 1.2 (a machine's may not).
  if (!testing::continue_under_policy(testing::suite_tls_policy())) return;
  Peer server("openssl-s-server", "-tls1_2 -groups X25519");
  ASSERT_TRUE(server.ok());
  trust(server);
  uint16_t port = static_cast<uint16_t>(server.port("PORT"));
  for (auto build : {shared_tls_client_config, imap_tls_client_config}) {
    auto config = build();
    ASSERT_TRUE(config);
    auto stream = connect_to(*config, port);
    ASSERT_TRUE(stream) << stream.error().text;
    // The version and group follow from the server's flags: it speaks TLS 1.2 alone and offers
    // X25519 alone.
    EXPECT_EQ(stream->facts(), (TlsFacts{"TLSv1_2", "X25519", "tarvion"}));
    // What the IMAP connection records for this server.
    tls_facts_record(tls_facts_key("imap", "localhost", port), stream->facts());
    stream->close_notify();
  }
  EXPECT_EQ(tls_facts_lookup(tls_facts_key("imap", "localhost", port)), (TlsFacts{"TLSv1_2", "X25519", "tarvion"}));

  // The strict configuration, and the process default that offers nothing but the
  // hybrid group, find nothing in common with it.
  for (auto build : {strict_pq_client_config, default_tls_client_config}) {
    // The TCP connection can succeed here; what must fail is the handshake, and the failure must
    // be classified as incompatibility rather than as a network fault.
    auto refused = connect_to(*build(), port);
    ASSERT_FALSE(refused);
    EXPECT_EQ(classify_tls_failure(refused.error()), ErrorId::TlsIncompatible) << refused.error().text;
  }
}

TEST_F(TlsPeersTest, ChromiumNegotiatesTheHybridGroupWithOurServer) {
  testing::TempDir dir("chromium");
  // The command goes through a shell, so the paths are quoted. The script has to leave the chain,
  // key and certificate files used below in this directory.
  std::string ca = "'" + testing::source_path("scripts/peers/make-test-ca").string() + "' '" + dir.path().string() + "'";
  ASSERT_EQ(std::system(ca.c_str()), 0);
  testing::TlsTestServerOptions options;
  options.cert_chain_file = (dir / "server-chain.pem").string();
  options.key_file = (dir / "server.key").string();
  options.handler = testing::http_handler("<html><body><p id=\"x\">tarvion-pq-ok</p></body></html>");
  auto server = testing::TlsTestServer::start(options);
  ASSERT_TRUE(server) << server.error().text;

  std::string url = "https://127.0.0.1:" + std::to_string((*server)->port()) + "/";
  std::string cmd = "'" + testing::source_path("scripts/peers/chromium-fetch").string() + "' '" + url + "' '" +
                    (dir / "profile").string() + "' '" + (dir / "server.pem").string() + "'";
  std::string dom;
  // The script's standard output is taken as the page's content. It is read to the end before
  // pclose, so the child cannot block on a full pipe.
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) dom.append(buf, n);
  int status = ::pclose(p);
  EXPECT_EQ(status, 0) << testing::read_text_file((dir / "profile" / "chromium.log").string());
  EXPECT_NE(dom.find("tarvion-pq-ok"), std::string::npos) << dom;
  // The server records a handshake before its handler answers, so a fetched page implies a record.
  // The assertion also keeps front() from running on an empty vector.
  ASSERT_TRUE((*server)->wait_for_handshakes(1, std::chrono::seconds(5)));
  auto first = (*server)->handshakes().front();
  // 0x11EC (4588) is the TLS code point of X25519MLKEM768; number and name are checked separately
  // because the record holds both.
  EXPECT_EQ(first.group_id, 0x11ECu);
  EXPECT_EQ(first.group, "X25519MLKEM768");
  EXPECT_EQ(first.version, "TLSv1_3");
}

}  // namespace
}  // namespace tarvion
