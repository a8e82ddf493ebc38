// The owner of the IMAP sessions of the accounts: it hands a use case the open session it
// keeps for the account, or a new login. One session serves one use case at a time: a
// kept session is taken out while it is used and comes back when the use ends well
// (SessionLease::keep); two use cases of one account at once each get their own. What
// only reads (openings, header syncs, older headers, attachments, searches) keeps its
// session; a change (flags, moves, deletions) takes a new login that logs out when done,
// as some servers (GNU imap4d) write a session's flag changes to the folder only when it
// ends, and other clients should see them at once.
//
// A use case that wants several operations on one login holds a lease for its scope
// (hold): the operations of that account asked for on the holding thread then borrow it,
// and it logs out when the scope ends. Other threads never see it.
//
// A kept session is closed after kIdleLimit without use (see there). The commands run on
// worker threads; the owner's state is behind its mutex, a session's work is not.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/core_error.hpp"
#include "mail/session_lease.hpp"
#include "store/accounts.hpp"

namespace tarvion {

class ImapSessions;

// A session for one operation: borrowed from the lease its thread holds, or its own.
class SessionUse {
 public:
  explicit SessionUse(SessionLease own) : own_(std::move(own)) {}
  explicit SessionUse(SessionLease* borrowed) : borrowed_(borrowed) {}
  SessionLease& operator*() { return borrowed_ ? *borrowed_ : own_; }
  SessionLease* operator->() { return &**this; }
  bool borrowed() const { return borrowed_ != nullptr; }
  // The use ended well: an own session goes back to the owner instead of logging out.
  void keep(ImapSessions& owner) {
    if (!borrowed_) own_.keep(owner);
  }
  // The use failed: an own session is closed without a goodbye (SessionLease::drop).
  void drop() {
    if (!borrowed_) own_.drop();
  }

 private:
  SessionLease own_;
  SessionLease* borrowed_ = nullptr;
};

class ImapSessions {
 public:
  using Connect = std::function<Result<imap::ImapSession>(const Account&)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Whether an operation can work on this kept session; one it cannot stays kept.
  using Fits = std::function<bool(SessionLease&)>;
  // Which kept session an operation takes, when its thread holds no lease of the account.
  enum class Reuse {
    None,    // a new login, whatever is kept: a change, which logs out when done
    Kept,    // the kept one as it is: only an operation that may simply be asked again
             // after a drop (reading a message) takes it unprobed
    Probed,  // the kept one if it answers NOOP (lease())
  };

  // Reading one message after another leaves gaps of seconds to a few minutes; two minutes
  // keeps the session through them. Longer buys little and costs: the server holds a
  // process or a slot for every connection (Dovecot allows ten per user and address by
  // default), and NAT gateways commonly forget an idle mapping after about five minutes,
  // after which the kept connection is dead without a word and its first command waits
  // for the read time-out before the session is opened again. Servers themselves log out
  // only after thirty minutes.
  static constexpr std::chrono::milliseconds kIdleLimit{std::chrono::minutes(2)};

  // `connect` empty: imap_connect. `clock` empty: the steady clock.
  explicit ImapSessions(Connect connect = {}, std::chrono::milliseconds idle = kIdleLimit, Clock clock = {});
  ~ImapSessions();
  ImapSessions(const ImapSessions&) = delete;
  ImapSessions& operator=(const ImapSessions&) = delete;

  // The session for an operation of the account: the lease this thread holds for it,
  // else the kept one as `reuse` says, else a new login.
  Result<SessionUse> use(const Account& a, Reuse reuse = Reuse::None, const Fits& fits = {});
  // A session of the use case's own: the kept one, if it fits and answers NOOP (one the
  // server closed meanwhile is replaced silently, once), or a new login.
  Result<SessionLease> lease(const Account& a, const Fits& fits = {});
  // A new login, whatever is kept.
  Result<SessionLease> login(const Account& a);
  // While the scope lives, use() of the lease's account on this thread answers it.
  HeldLease hold(SessionLease lease);
  // The account's kept session logs out: its settings changed, or it is gone.
  void forget(const std::string& account_id);

 private:
  friend class SessionLease;
  struct Kept {
    SessionLease lease;
    std::chrono::steady_clock::time_point since;
  };
  struct Held {
    std::string account_id;
    std::thread::id thread;
    SessionLease* lease;
  };

  std::chrono::steady_clock::time_point now() const;
  // The kept session of the account, taken out; an empty lease when none is kept, it does
  // not fit (it stays) or it stayed unused too long (that one logs out).
  SessionLease take_kept(const std::string& account_id, const Fits& fits);
  void give_back(SessionLease lease);
  // Logs out every kept session idle for the limit; runs on the sweeper thread.
  void sweep(std::stop_token stop);

  Connect connect_;
  std::chrono::milliseconds idle_;
  Clock clock_;
  std::mutex mutex_;
  std::condition_variable_any woken_;
  std::unordered_map<std::string, Kept> kept_;
  std::vector<Held> held_;
  std::jthread sweeper_;  // started with the first kept session; last, so it stops first
};

}  // namespace tarvion
