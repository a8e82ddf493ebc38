#include "tls/testing/tls_test_server.hpp"

#include <thread>

#include "tls/tls_stream.hpp"
#include "tls/tests/tls_fixture.hpp"

namespace tarvion {
namespace {

class TlsTestServerTest : public testing::TlsFixture {};

// The server as a TLS front for a plain line server (as for implicit-TLS SMTP).
TEST_F(TlsTestServerTest, ForwardsBothWaysToAPlainBackend) {
  uint16_t backend_port = 0;
  Socket listener = testing::listen_loopback(backend_port);
  std::thread backend([&] {
    Socket peer(::accept(listener.fd(), nullptr, nullptr));
    (void)peer.write_all("220 ready\r\n");
    uint8_t buf[256];
    auto n = peer.read(buf);
    if (n && *n > 0) (void)peer.write_all("250 got " + std::string(reinterpret_cast<char*>(buf), *n));
  });

  auto options = server_options();
  options.handler = testing::forward_handler(backend_port);
  auto server = start_server(options);
  ASSERT_TRUE(server);
  auto sock = tcp_connect("127.0.0.1", server->port(), {});
  ASSERT_TRUE(sock);
  ASSERT_TRUE(sock->set_timeouts(std::chrono::seconds(5), std::chrono::seconds(5)));
  auto stream = TlsStream::connect(std::move(*sock), *imap_tls_client_config(), "localhost");
  ASSERT_TRUE(stream) << stream.error().text;
  auto read_line = [&] {
    std::string line;
    uint8_t buf[256];
    while (line.find('\n') == std::string::npos) {
      auto n = stream->read(buf);
      if (!n || *n == 0) break;
      line.append(reinterpret_cast<char*>(buf), *n);
    }
    return line;
  };
  EXPECT_EQ(read_line(), "220 ready\r\n");
  ASSERT_TRUE(stream->write_all("NOOP\r\n"));
  EXPECT_EQ(read_line(), "250 got NOOP\r\n");
  backend.join();
  EXPECT_EQ(server->handshakes().at(0).group, "X25519MLKEM768");
}

// STARTTLS: a plain exchange first, then the same socket carries the handshake.
TEST_F(TlsTestServerTest, UpgradesAnAlreadyConnectedSocket) {
  auto options = server_options();
  options.before_tls = [](Socket& s) {
    if (!s.write_all("* OK ready\r\n")) return false;
    uint8_t buf[64];
    auto n = s.read(buf);
    if (!n || std::string(reinterpret_cast<char*>(buf), *n) != "V0 STARTTLS\r\n") return false;
    return bool(s.write_all("V0 OK go ahead\r\n"));
  };
  auto server = start_server(options);
  ASSERT_TRUE(server);
  auto sock = tcp_connect("localhost", server->port(), {});
  ASSERT_TRUE(sock);
  ASSERT_TRUE(sock->set_timeouts(std::chrono::seconds(5), std::chrono::seconds(5)));
  uint8_t buf[64];
  auto greeting = sock->read(buf);
  ASSERT_TRUE(greeting);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *greeting), "* OK ready\r\n");
  ASSERT_TRUE(sock->write_all("V0 STARTTLS\r\n"));
  auto answer = sock->read(buf);
  ASSERT_TRUE(answer);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *answer), "V0 OK go ahead\r\n");
  auto stream = TlsStream::connect(std::move(*sock), *imap_tls_client_config(), "localhost");
  ASSERT_TRUE(stream) << stream.error().text;
  EXPECT_EQ(stream->facts(), (TlsFacts{"TLSv1_3", "X25519MLKEM768", "tarvion"}));
  ASSERT_TRUE(stream->write_all("a1 NOOP\r\n"));
  auto echoed = stream->read(buf);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *echoed), "a1 NOOP\r\n");
}

}  // namespace
}  // namespace tarvion
