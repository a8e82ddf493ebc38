// One logged-in IMAP session lent to one use case, with what the session knows of its
// server: the folder it has selected, the message sizes it read there and the folder
// list it was given. Whoever holds the lease is the only one working on the session.
//
// When the lease goes, the session logs out; a lease kept (keep()) goes back to the
// account's owner (mail/imap_sessions.hpp) for the next use case instead. Whatever the
// goodbye meets, what the session brought stands: a lost LOGOUT is never a failure of
// anyone's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

class ImapSessions;

// What a session has learnt of its server, kept with it from one use to the next.
struct SessionKnows {
  std::string selected;      // the folder selected; empty: none, or not known
  std::string sized_folder;  // whose message sizes `sizes` holds (UIDs stay valid across a SELECT)
  KnownSizes sizes;
  std::optional<std::vector<FolderInfo>> folders;  // names and roles, until a folder is made
  std::optional<bool> qresync;                     // QRESYNC asked for: whether it is enabled
};

class SessionLease {
 public:
  SessionLease() = default;
  SessionLease(imap::ImapSession session, std::string account_id, SessionKnows knows = {});
  SessionLease(SessionLease&& other) noexcept;
  SessionLease& operator=(SessionLease&& other) noexcept;
  SessionLease(const SessionLease&) = delete;
  SessionLease& operator=(const SessionLease&) = delete;
  ~SessionLease() { release(); }

  // Logged in and not saying goodbye: commands may go.
  bool usable() const { return session_.has_value() && !bye_written_; }
  imap::ImapSession& session() { return *session_; }
  const std::string& account_id() const { return account_id_; }
  SessionKnows& knows() { return knows_; }
  // Came from the owner, used by an earlier use case: the server may have closed it since.
  bool reused() const { return reused_; }

  // SELECT of the folder unless it is the one selected already.
  imap::ImapResult<void> select(std::string_view folder);
  // Writes LOGOUT now; its reply is read when the lease goes.
  void say_goodbye();
  // Back to `owner` when the lease goes instead of logging out.
  void keep(ImapSessions& owner) { owner_ = &owner; }
  // Closed without a goodbye: the connection is gone, or what it would answer is not known
  // (a LOGOUT on a silent connection would wait out the read time-out once more).
  void drop() {
    session_.reset();
    owner_ = nullptr;
  }
  // LOGOUT (or the reply to the one written), or back to the owner when kept; nothing
  // for an empty lease or the second time.
  void release();

 private:
  friend class ImapSessions;
  // LOGOUT written, the reply not waited for: the owner's end.
  void abandon() {
    say_goodbye();
    session_.reset();
  }
  std::optional<imap::ImapSession> session_;
  std::string account_id_;
  SessionKnows knows_;
  bool bye_written_ = false;
  bool reused_ = false;
  ImapSessions* owner_ = nullptr;
};

// A lease held for the scope of one use case: while it lives, the operations of its
// account that the holding thread asks for run over its one session (one login for them
// all); it logs out when it goes.
class HeldLease {
 public:
  HeldLease() = default;
  // `end` is told the lease first when the scope ends (the owner forgets it), then the
  // lease goes.
  HeldLease(SessionLease lease, std::function<void(SessionLease*)> end);
  HeldLease(HeldLease&& other) noexcept;
  HeldLease& operator=(HeldLease&&) = delete;
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  ~HeldLease();

  // Where the owner finds the lease; stable while the scope lives.
  SessionLease* lease() const { return lease_.get(); }

 private:
  std::unique_ptr<SessionLease> lease_;
  std::function<void(SessionLease*)> end_;
};

}  // namespace tarvion
