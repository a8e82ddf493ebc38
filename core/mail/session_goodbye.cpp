#include "mail/session_goodbye.hpp"

#include <string>
#include <utility>

namespace tarvion {

SessionGoodbye::SessionGoodbye(imap::ImapSession session) : session_(std::move(session)) {}

// A moved-from optional still holds its (emptied) session: the other side is cleared, so
// that only one handle ever reads the reply.
SessionGoodbye::SessionGoodbye(SessionGoodbye&& other) noexcept : session_(std::move(other.session_)) {
  other.session_.reset();
}

SessionGoodbye& SessionGoodbye::operator=(SessionGoodbye&& other) noexcept {
  if (this != &other) {
    finish();
    session_ = std::move(other.session_);
    other.session_.reset();
  }
  return *this;
}

void SessionGoodbye::finish() {
  if (!session_) return;
  std::string reply;
  (void)imap::imap_read_response(*session_, reply);
  session_.reset();  // the stream's end sends the TLS close and closes the socket
}

}  // namespace tarvion
