#include "mail/imap_sessions.hpp"

#include <algorithm>
#include <utility>

#include "mail/imap_client.hpp"

namespace tarvion {

ImapSessions::ImapSessions(Connect connect, std::chrono::milliseconds idle, Clock clock)
    : connect_(std::move(connect)), idle_(idle), clock_(std::move(clock)) {}

ImapSessions::~ImapSessions() {
  if (sweeper_.joinable()) {
    sweeper_.request_stop();
    sweeper_.join();
  }
  // Whoever ends the owner (the program's end) does not wait for the goodbyes.
  for (auto& [id, kept] : kept_) kept.lease.abandon();
}

std::chrono::steady_clock::time_point ImapSessions::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

Result<SessionLease> ImapSessions::login(const Account& a) {
  auto s = connect_ ? connect_(a) : imap_connect(a);
  if (!s) return fail(s.error());
  return SessionLease(std::move(*s), a.id);
}

SessionLease ImapSessions::take_kept(const std::string& account_id, const Fits& fits) {
  SessionLease out, stale;
  {
    std::lock_guard lock(mutex_);
    auto at = kept_.find(account_id);
    if (at == kept_.end() || (fits && !fits(at->second.lease))) return out;
    (now() - at->second.since < idle_ ? out : stale) = std::move(at->second.lease);
    kept_.erase(at);
  }
  return out;  // a stale one logs out here, outside the lock
}

Result<SessionLease> ImapSessions::lease(const Account& a, const Fits& fits) {
  SessionLease kept = take_kept(a.id, fits);
  if (kept.usable()) {
    imap_renew_deadline(kept.session());
    kept.reused_ = true;
    auto alive = imap::imap_command(kept.session(), "NOOP");
    if (alive) return kept;
    if (!imap::connection_ended(alive.error())) return fail(imap_error_to_core(alive.error()));
    kept.drop();  // gone: a new login, silently, and no goodbye on a dead connection
  }
  return login(a);
}

Result<SessionUse> ImapSessions::use(const Account& a, Reuse reuse, const Fits& fits) {
  {
    std::lock_guard lock(mutex_);
    const auto me = std::this_thread::get_id();
    for (Held& h : held_)
      if (h.account_id == a.id && h.thread == me) return SessionUse(h.lease);
  }
  if (reuse == Reuse::Probed) {
    auto mine = lease(a, fits);
    if (!mine) return fail(mine.error());
    return SessionUse(std::move(*mine));
  }
  if (reuse == Reuse::Kept) {
    SessionLease mine = take_kept(a.id, fits);
    if (mine.usable()) {
      imap_renew_deadline(mine.session());
      mine.reused_ = true;
      return SessionUse(std::move(mine));
    }
  }
  auto fresh = login(a);
  if (!fresh) return fail(fresh.error());
  return SessionUse(std::move(*fresh));
}

HeldLease ImapSessions::hold(SessionLease lease) {
  const std::string account_id = lease.account_id();
  HeldLease held(std::move(lease), [this](SessionLease* at) {
    std::lock_guard lock(mutex_);
    std::erase_if(held_, [&](const Held& h) { return h.lease == at; });
  });
  std::lock_guard lock(mutex_);
  held_.push_back({account_id, std::this_thread::get_id(), held.lease()});
  return held;
}

void ImapSessions::forget(const std::string& account_id) {
  (void)take_kept(account_id, {});  // logs out here, outside the lock
}

void ImapSessions::give_back(SessionLease lease) {
  lease.owner_ = nullptr;
  lease.reused_ = false;
  SessionLease replaced;
  {
    std::lock_guard lock(mutex_);
    auto [at, added] = kept_.try_emplace(lease.account_id(), Kept{SessionLease(), now()});
    // One kept session per account: the one given back last, the other logs out.
    replaced = std::move(at->second.lease);
    at->second = Kept{std::move(lease), now()};
    if (!sweeper_.joinable()) sweeper_ = std::jthread([this](std::stop_token stop) { sweep(stop); });
  }
}

void ImapSessions::sweep(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // A quarter of the limit between looks: a session goes at most that late.
    woken_.wait_for(lock, stop, idle_ / 4, [] { return false; });
    std::vector<SessionLease> stale;
    for (auto at = kept_.begin(); at != kept_.end();) {
      if (now() - at->second.since < idle_) {
        ++at;
        continue;
      }
      stale.push_back(std::move(at->second.lease));
      at = kept_.erase(at);
    }
    lock.unlock();
    stale.clear();  // each logs out, outside the lock
    lock.lock();
  }
}

}  // namespace tarvion
