// What the integration tests of whole commands share: calls through the dispatch
// (support/dispatch_call.hpp), and a plain login to the Dovecot peer for looking
// at the server's side of things.
#pragma once

#include <gtest/gtest.h>
#include <glib.h>

#include <string>

#include "support/dispatch_call.hpp"
#include "support/peers.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::app {

using testing::call_command;
using testing::call_ok;

// Logged in as the peer's USER over its plain port.
inline std::expected<imap::ImapSession, imap::LoginFailure> dovecot_login(const testing::Peer& dovecot) {
  auto tcp = imap::TcpStream::connect("127.0.0.1", static_cast<uint16_t>(dovecot.port("IMAP_PORT")));
  EXPECT_TRUE(tcp);
  imap::ImapConnection c(std::move(*tcp));
  std::string greeting;
  EXPECT_TRUE(imap::imap_read_line(c, greeting));
  return imap::session_login(std::move(c), dovecot.get("USER"), dovecot.get("PASSWORD"));
}

}  // namespace tarvion::app
