// What the integration tests of whole commands share: calls through the dispatch
// (support/dispatch_call.hpp), and a plain login to the Dovecot peer for looking
// at the server's side of things.
#pragma once

#include <gtest/gtest.h>
#include <glib.h>

#include <string>
#include <vector>

#include "support/dispatch_call.hpp"
#include "store/store_search.hpp"
#include "support/peers.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion::app {

using testing::call_command;
using testing::call_ok;

// add_account for the IMAP peer's USER over implicit TLS as tarvion@example.test, with the
// given SMTP server (none that answers by default); the new account's id, empty after a
// failure.
inline std::string add_peer_account(App& app, const testing::Peer& imap,
                                    Json smtp = Json{{"smtp_host", "127.0.0.1"}, {"smtp_port", 1}}) {
  Json input{{"name", "Tarvion"},
             {"email", "tarvion@example.test"},
             {"imap_host", "127.0.0.1"},
             {"imap_port", imap.port("IMAPS_PORT")},
             {"imap_security", "tls"},
             {"username", imap.get("USER")},
             {"password", imap.get("PASSWORD")}};
  input.update(smtp);
  auto added = call_command(app, "add_account", Json{{"input", input}});
  EXPECT_TRUE(added) << added.error().text;
  return added ? (*added)["id"].get<std::string>() : "";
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

// The subjects the local search finds for one word, in its order.
inline std::vector<std::string> found_subjects(const Store& store, const std::string& word) {
  MessageSearch q;
  q.words = {word};
  auto rows = search_messages(store, q);
  EXPECT_TRUE(rows) << core_error_display(rows.error());
  std::vector<std::string> subjects;
  if (rows)
    for (const MessageSummary& r : *rows) subjects.push_back(r.subject);
  return subjects;
}

}  // namespace tarvion::app
