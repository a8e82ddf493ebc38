// The last step of a one-shot session whose LOGOUT is already on its way: the server's
// reply read and the connection closed when the handle goes (or at finish()).
//
// A header sync writes LOGOUT as soon as its headers are in. Waiting for the reply there
// and only then writing the headers into the cache left the time of the server's goodbye
// (its own index updates on logout, a few milliseconds, more on a busy server) idle on our
// side; a caller that holds the handle while it stores the headers finds the reply already
// in when it lets go. Whatever the goodbye meets, what the session brought stands: its
// failures are dropped here as they were before.
#pragma once

#include <optional>

#include "tarvion/imap/client.hpp"

namespace tarvion {

class SessionGoodbye {
 public:
  SessionGoodbye() = default;
  // `session` has written its LOGOUT and not yet read the reply.
  explicit SessionGoodbye(imap::ImapSession session);
  SessionGoodbye(SessionGoodbye&& other) noexcept;
  SessionGoodbye& operator=(SessionGoodbye&& other) noexcept;
  SessionGoodbye(const SessionGoodbye&) = delete;
  SessionGoodbye& operator=(const SessionGoodbye&) = delete;
  ~SessionGoodbye() { finish(); }

  // Reads the LOGOUT reply and closes the connection; nothing the second time or for an
  // empty handle.
  void finish();
  bool pending() const { return session_.has_value(); }

 private:
  std::optional<imap::ImapSession> session_;
};

}  // namespace tarvion
