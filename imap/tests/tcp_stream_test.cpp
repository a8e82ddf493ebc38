/*
 * Runs TcpStream against real loopback sockets, with the test itself playing the server on the
 * same thread. That works because the kernel completes a connection into the listen backlog, so
 * connect returns before accept is called, and the few bytes written wait in the socket buffers.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tarvion/imap/client.hpp"
#include "tarvion/imap/stream.hpp"

namespace tarvion::imap {
namespace {

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
  // Binds to port 0, so the kernel picks a free port, which getsockname then reads back.
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(); }
  // Resetting fd makes a second call, such as the destructor's, do nothing.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int accept() { return ::accept(fd, nullptr, nullptr); }
};

TEST(TcpStream, TalksToAPeer) {
  Listener l;
  auto s = TcpStream::connect("127.0.0.1", l.port);
  ASSERT_TRUE(s) << s.error().text;
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  // 9 bytes of greeting and 12 of completion. The answer to a1 is sent ahead, since nobody could
  // write it while imap_command waits.
  ASSERT_EQ(::write(peer, "* OK hi\r\na1 OK done\r\n", 21), 21);
  ImapConnection c(std::move(*s));
  std::string greeting;
  ASSERT_TRUE(imap_read_line(c, greeting));
  EXPECT_EQ(greeting, "* OK hi\r\n");
  ASSERT_TRUE(imap_command(c, "NOOP"));
  char buf[64];
  auto n = ::read(peer, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "a1 NOOP\r\n");
  ::close(peer);
  std::string rest;
  auto end = imap_read_line(c, rest);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().kind, ImapErrorKind::ConnectionLost);
}

TEST(TcpStream, SilentPeerTimesOut) {
  Listener l;
  TcpOptions o;
  o.read_timeout = std::chrono::milliseconds(150);
  auto s = TcpStream::connect("localhost", l.port, o);
  ASSERT_TRUE(s) << s.error().text;
  // Accepted but never written to, so only the read timeout can end the wait.
  int peer = l.accept();
  ImapConnection c(std::move(*s));
  auto t0 = std::chrono::steady_clock::now();
  auto r = imap_command(c, "NOOP");
  auto waited = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(r);
  EXPECT_EQ(imap_error_text(r.error()), "Connection timed out (os error 110)");
  // A wide margin over 150 ms for slow machines.
  EXPECT_LT(waited, std::chrono::seconds(5));
  ::close(peer);
}

TEST(TcpStream, RefusedAndUnresolvable) {
  std::uint16_t port;
  {
    // The scope closes the listener, leaving a port where nobody listens.
    Listener l;
    port = l.port;
  }
  auto refused = TcpStream::connect("127.0.0.1", port);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Connection refused (os error 111)");
  EXPECT_EQ(refused.error().os_error, 111);
  auto nowhere = TcpStream::connect("no-such-host.invalid", 143);
  ASSERT_FALSE(nowhere);
  // The resolver's wording varies by system.
  EXPECT_FALSE(nowhere.error().text.empty());
}

}  // namespace
}  // namespace tarvion::imap
