// For the integration tests that drive commands through the dispatch against Dovecot
// (calls through support/dispatch_call.hpp): a look at a message's \Seen flag over a
// login of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/dispatch_call.hpp"
#include "support/peers.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::testing {

// Fails the test (and answers true) when the message cannot be looked at.
inline bool seen_on_dovecot(const Peer& dovecot, const std::string& folder, uint32_t uid) {
  auto tcp = imap::TcpStream::connect("127.0.0.1", static_cast<uint16_t>(dovecot.port("IMAP_PORT")));
  EXPECT_TRUE(tcp);
  if (!tcp) return true;
  imap::ImapConnection c(std::move(*tcp));
  std::string greeting;
  EXPECT_TRUE(imap::imap_read_line(c, greeting));
  auto s = imap::session_login(std::move(c), dovecot.get("USER"), dovecot.get("PASSWORD"));
  EXPECT_TRUE(s);
  if (!s) return true;
  EXPECT_TRUE(imap::imap_select(*s, folder));
  auto r = imap::imap_uid_fetch(*s, std::to_string(uid), "(UID FLAGS)");
  EXPECT_TRUE(r && !r->empty());
  if (!r || r->empty()) return true;
  for (const auto& f : (*r)[0].flags)
    if (f.kind == imap::ImapFlag::Kind::Seen) return true;
  return false;
}

}  // namespace tarvion::testing
