// A throw-away certificate authority for TLS tests: its root is trusted by the
// built-in-root configurations through the test seam and by the system-store ones
// through SSL_CERT_FILE (each test runs in its own process under ctest).
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/peers.hpp"
#include "support/temp_dir.hpp"
#include "tls/testing/tls_roots.hpp"
#include "tls/testing/tls_test_server.hpp"

namespace tarvion::testing {

// A plain listening socket on 127.0.0.1 with a free port, for peers written in a test.
inline Socket listen_loopback(uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::listen(fd, 4), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return Socket(fd);
}

class TlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cmd = "'" + source_path("scripts/peers/make-test-ca").string() + "' '" + dir_.path().string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir_ / "ca.pem");
    std::stringstream pem;
    pem << in.rdbuf();
    ASSERT_TRUE(add_builtin_roots_for_tests(pem.str()));
    ::setenv("SSL_CERT_FILE", (dir_ / "ca.pem").c_str(), 1);
  }
  void TearDown() override {
    clear_builtin_roots_for_tests();
    ::unsetenv("SSL_CERT_FILE");
  }

  TlsTestServerOptions server_options(std::string groups = "X25519MLKEM768:X25519:secp256r1:secp384r1") const {
    TlsTestServerOptions o;
    o.cert_chain_file = (dir_ / "server-chain.pem").string();
    o.key_file = (dir_ / "server.key").string();
    o.groups = std::move(groups);
    return o;
  }

  std::unique_ptr<TlsTestServer> start_server(TlsTestServerOptions o) {
    auto s = TlsTestServer::start(std::move(o));
    EXPECT_TRUE(s) << (s ? "" : s.error().text);
    return s ? std::move(*s) : nullptr;
  }

  // https://localhost:PORT in front of a plain-http server on loopback `port`, offering
  // only `groups`; the address is empty when the front did not start.
  std::pair<std::unique_ptr<TlsTestServer>, std::string> https_front(int port, const std::string& groups) {
    auto options = server_options(groups);
    options.handler = forward_handler(static_cast<uint16_t>(port));
    auto server = start_server(options);
    std::string base = server ? "https://localhost:" + std::to_string(server->port()) : "";
    return {std::move(server), base};
  }

  TempDir dir_{"tls"};
};

}  // namespace tarvion::testing
