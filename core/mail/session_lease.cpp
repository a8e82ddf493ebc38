/*
 * Moves one logged-in session between its owner and its user, and ends it when nobody wants it
 * back. Moving a lease empties the source, so release() on the source does nothing. release()
 * takes one of three ways: back to the owner, reading the reply to a LOGOUT already written, or
 * the whole goodbye.
 */
#include "mail/session_lease.hpp"

#include <utility>

#include "mail/imap_client.hpp"
#include "mail/imap_sessions.hpp"

namespace tarvion {

SessionLease::SessionLease(imap::ImapSession session, std::string account_id, SessionKnows knows)
    : session_(std::move(session)), account_id_(std::move(account_id)), knows_(std::move(knows)) {}

// A moved-from optional still holds its (emptied) session: the other side is cleared, so
// that only one lease ever ends the session.
SessionLease::SessionLease(SessionLease&& other) noexcept
    : session_(std::move(other.session_)),
      account_id_(std::move(other.account_id_)),
      knows_(std::move(other.knows_)),
      bye_written_(other.bye_written_),
      reused_(other.reused_),
      owner_(other.owner_) {
  other.session_.reset();
  other.owner_ = nullptr;
}

SessionLease& SessionLease::operator=(SessionLease&& other) noexcept {
  if (this != &other) {
    release();
    session_ = std::move(other.session_);
    account_id_ = std::move(other.account_id_);
    knows_ = std::move(other.knows_);
    bye_written_ = other.bye_written_;
    reused_ = other.reused_;
    owner_ = other.owner_;
    other.session_.reset();
    other.owner_ = nullptr;
  }
  return *this;
}

imap::ImapResult<void> SessionLease::select(std::string_view folder) {
  if (knows_.selected == folder) return {};
  // A failed SELECT leaves no folder selected on the server, so the name is forgotten first and
  // set again on success.
  knows_.selected.clear();
  auto box = imap::imap_select(*session_, folder);
  if (!box) return std::unexpected(box.error());
  knows_.selected = folder;
  return {};
}

void SessionLease::say_goodbye() {
  if (!usable()) return;
  bye_written_ = true;
  // After a failed write no reply is waited for: the emptied lease makes release() return at once.
  if (!imap::imap_write_line(*session_, session_->next_tag() + " LOGOUT")) session_.reset();
}

void SessionLease::release() {
  if (!session_) return;
  // Cleared before the hand-over, so that the lease passed on does not carry this keep() with it.
  ImapSessions* owner = std::exchange(owner_, nullptr);
  if (owner && usable()) {
    owner->give_back(std::move(*this));
    return;
  }
  if (bye_written_) {
    std::string reply;
    (void)imap::imap_read_response(*session_, reply);
  } else {
    imap_end_session(*session_);
  }
  session_.reset();  // the stream's end sends the TLS close and closes the socket
}

HeldLease::HeldLease(SessionLease lease, std::function<void(SessionLease*)> end)
    : lease_(std::make_unique<SessionLease>(std::move(lease))), end_(std::move(end)) {}

// A moved-from std::function may still hold its target; the exchange for null keeps `end` from
// running twice.
HeldLease::HeldLease(HeldLease&& other) noexcept
    : lease_(std::move(other.lease_)), end_(std::exchange(other.end_, nullptr)) {}

HeldLease::~HeldLease() {
  if (end_) end_(lease_.get());
  lease_.reset();
}

}  // namespace tarvion
