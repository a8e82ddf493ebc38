// What the integration tests of whole commands share: one call through the dispatch,
// answered on this thread's main loop, and a plain login to the Dovecot peer for looking
// at the server's side of things.
#pragma once

#include <gtest/gtest.h>
#include <glib.h>

#include <optional>
#include <string>

#include "app.hpp"
#include "dispatch.hpp"
#include "support/peers.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::app {

inline Answer call_command(App& app, const std::string& cmd, Json args) {
  std::optional<Answer> got;
  dispatch(app, Call{cmd, std::move(args), nullptr, [&](const Answer& a) { got = a; }});
  while (!got) g_main_context_iteration(nullptr, TRUE);
  return *got;
}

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
