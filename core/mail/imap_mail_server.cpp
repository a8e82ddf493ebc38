/*
 * Carries out mail operations on an account by taking a session from sessions_, running the IMAP
 * work on it and then deciding whether the session goes back for reuse. Changes, listings and
 * detail reads run through on_session; attachment, older-header and snooze reads run through
 * shared, which gives the session back after success. Opening a message, syncing a folder window
 * and searching an account manage their lease themselves, since each has its own rule for retrying
 * or handing over. What a session knows (selected folder, folder list, message sizes) travels with
 * it, so code that changes the selection must update that record too.
 */
#include "mail/imap_mail_server.hpp"

#include "mail/account_trust.hpp"
#include "mail/imap_attachments.hpp"
#include "mail/imap_client.hpp"
#include "mail/imap_client_delete.hpp"
#include "mail/imap_client_empty.hpp"
#include "mail/imap_client_folders.hpp"
#include "mail/imap_client_messages.hpp"
#include "mail/imap_client_sync.hpp"
#include "mail/folder_namespace.hpp"
#include "mail/imap_older_headers.hpp"
#include "mail/imap_server_search.hpp"

namespace tarvion {

namespace {

CoreError lib_failure(const imap::ImapLibError& e) { return imap_error_to_core(e); }

}  // namespace

ImapMailServer::ImapMailServer(ImapSessions::Connect connect, std::chrono::milliseconds idle, ImapSessions::Clock clock)
    : sessions_(std::move(connect), idle, std::move(clock)) {}

// Work must return a Result or Status: the outcome is tested as a boolean, and a failure to get a
// session is returned in the same type without running work. A failed outcome drops the session,
// whatever the cause, while a success makes no keep call here, unlike in shared.
template <class Work>
auto ImapMailServer::on_session(const Account& a, Work&& work) -> decltype(work(std::declval<SessionUse&>())) {
  auto use = sessions_.use(a);
  if (!use) return fail(use.error());
  auto out = work(*use);
  if (!out) use->drop();
  return out;
}

// Asks for a reused session to be probed beforehand, because work runs once and is not repeated if
// the connection turns out dead. Any failure from work costs the session, even one the server had
// no part in, such as an attachment index that does not exist.
template <class Work>
auto ImapMailServer::shared(const Account& a, Work&& work) -> decltype(work(std::declval<SessionUse&>())) {
  auto use = sessions_.use(a, ImapSessions::Reuse::Probed);
  if (!use) return fail(use.error());
  auto out = work(*use);
  if (!out)
    use->drop();
  else
    use->keep(sessions_);
  return out;
}

// Takes the lease over by move, for instance the one window leaves in FolderWindow::session; the
// caller's own lease must not be used afterwards.
HeldLease ImapMailServer::hold(SessionLease lease) { return sessions_.hold(std::move(lease)); }

Result<std::vector<FolderInfo>> ImapMailServer::list_folders(const Account& a) {
  return on_session(a, [&](SessionUse& use) -> Result<std::vector<FolderInfo>> {
    // A use case holding its lease asks for names and roles, once until it makes a folder;
    // an operation on a session of its own wants the counts as they are now.
    if (!use.borrowed()) return session_list_folders(use->session());
    // A reference into the session's own record, so the list lasts as long as that session and the
    // next call on it is answered without asking the server. A failed listing leaves the record
    // empty.
    auto& known = use->knows().folders;
    if (!known) {
      auto listed = session_list_folders(use->session(), FolderCounts::Left);
      if (!listed) return listed;
      known = std::move(*listed);
    }
    return *known;
  });
}

Result<std::string> ImapMailServer::create_folder(const Account& a, std::string_view name) {
  return on_session(a, [&](SessionUse& use) {
    // Forgotten before the attempt, not after it, so even a create that fails half-way leaves no
    // outdated list behind.
    use->knows().folders.reset();
    return session_create_folder(use->session(), name);
  });
}

Result<std::vector<MessageDetail>> ImapMailServer::fetch_details(const Account& a, std::string_view folder,
                                                                 std::span<const uint32_t> uids, uint32_t size_limit) {
  // IMAP has no empty UID set, so an empty list is answered here, before any session is taken.
  if (uids.empty()) return std::vector<MessageDetail>{};
  return on_session(a, [&](SessionUse& use) -> Result<std::vector<MessageDetail>> {
    if (auto st = use->select(folder); !st) return fail(session_select_failure(use->session(), folder, st.error()));
    // Sizes are keyed to one folder because UIDs repeat between folders: UID 7 in INBOX and UID 7
    // elsewhere are different messages. For another folder an empty KnownSizes is passed instead.
    const SessionKnows& k = use->knows();
    return session_fetch_details(use->session(), account_trusted_servers(a), uids, size_limit,
                                 folder == k.sized_folder ? k.sizes : KnownSizes{});
  });
}

Status ImapMailServer::move_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                     std::string_view target) {
  if (uids.empty()) return {};
  return on_session(a, [&](SessionUse& use) -> Status {
    if (auto st = use->select(folder); !st) return fail(session_select_failure(use->session(), folder, st.error()));
    // A move cut off half-way is settled over a login of its own, which logs out.
    const HeldUidsAgain look_again = [&](std::span<const uint32_t> moved) -> Result<std::set<uint32_t>> {
      auto fresh = sessions_.login(a);
      if (!fresh) return fail(fresh.error());
      if (auto st = fresh->select(folder); !st)
        return fail(session_select_failure(fresh->session(), folder, st.error()));
      return session_held_uids(fresh->session(), moved);
    };
    return session_move_picked(use->session(), uids, target, look_again);
  });
}

Status ImapMailServer::move_message(const Account& a, std::string_view folder, uint32_t uid, std::string_view target) {
  // The one-element span points at this call's own uid parameter, which lives until move_messages
  // has returned.
  return move_messages(a, folder, std::span(&uid, 1), target);
}

// The query is the complete STORE item with sign and flag list, such as "+FLAGS (\Seen)"; picked
// decides which of the two store routines sends it. The folder is selected first because UIDs mean
// nothing outside the selected folder.
Status ImapMailServer::flags(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                             std::string query, bool picked) {
  if (uids.empty()) return {};
  return on_session(a, [&](SessionUse& use) -> Status {
    if (auto st = use->select(folder); !st) return fail(session_select_failure(use->session(), folder, st.error()));
    return picked ? session_store_picked(use->session(), uids, query)
                  : session_store_flags(use->session(), uids, query);
  });
}

Status ImapMailServer::set_flagged(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return flags(a, folder, std::span(&uid, 1), on ? "+FLAGS (\\Flagged)" : "-FLAGS (\\Flagged)", false);
}

Status ImapMailServer::set_seen(const Account& a, std::string_view folder, uint32_t uid, bool on) {
  return flags(a, folder, std::span(&uid, 1), on ? "+FLAGS (\\Seen)" : "-FLAGS (\\Seen)", false);
}

Status ImapMailServer::store_flag(const Account& a, std::string_view folder, std::span<const uint32_t> uids,
                                  std::string_view flag, bool add) {
  // With flag "\Flagged" and add false this builds "-FLAGS (\Flagged)". The flag goes in exactly
  // as given, so the caller supplies it in IMAP spelling, backslash included for system flags.
  return flags(a, folder, uids, std::string(add ? "+" : "-") + "FLAGS (" + std::string(flag) + ")", true);
}

Result<std::vector<std::string>> ImapMailServer::recipient_headers(const Account& a, std::string_view folder) {
  return on_session(a, [&](SessionUse& use) {
    // The SELECT inside leaves that folder selected.
    use->knows().selected.clear();
    auto blocks = session_recipient_headers(use->session(), folder);
    if (blocks) use->knows().selected = folder;
    return blocks;
  });
}

Result<MessageDetail> ImapMailServer::fetch_body(const Account& a, std::string_view folder, uint32_t uid, bool peek) {
  // Not probed first: an opening is one FETCH on a session that is almost always alive,
  // and reading it again after a drop changes nothing.
  for (bool again = false;; again = true) {
    // At most two rounds: if a reused session proves dead, the first round drops it and the second
    // runs with again set, so another lost connection is returned as the error. A session that was
    // not reused gets no second round.
    auto use = sessions_.use(a, ImapSessions::Reuse::Kept);
    if (!use) return fail(use.error());
    SessionLease& lease = **use;
    bool unselected = false;
    // SELECT and FETCH share one error path below; unselected remembers which of them failed,
    // since a refused SELECT is reported with the folder's name and a refused FETCH is not.
    auto got = [&]() -> imap::ImapResult<imap::FetchList> {
      if (auto selected = lease.select(folder); !selected) {
        unselected = true;
        return std::unexpected(selected.error());
      }
      return imap::imap_uid_fetch(lease.session(), std::to_string(uid), body_fetch_items(peek));
    }();
    if (!got) {
      // A refusal by the server is an answer and is returned at once. Only an ended connection
      // passes both checks and reaches the drop and the possible retry.
      if (unselected && !imap::connection_ended(got.error()))
        return fail(session_select_failure(lease.session(), folder, got.error()));
      if (!imap::connection_ended(got.error())) return fail(lib_failure(got.error()));
      use->drop();
      if (again || !lease.reused()) return fail(lib_failure(got.error()));
      continue;
    }
    // Given back before the reply is parsed, so a message that cannot be turned into a detail does
    // not cost the session.
    use->keep(sessions_);
    return detail_from_fetch(*got, uid, account_trusted_servers(a));
  }
}

Result<FolderWindow> ImapMailServer::window(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                            const CachedFolder& cached, const FreshRowsSink* sink, bool for_pass) {
  // ENABLE goes only before a SELECT: a kept session that was never asked for QRESYNC and
  // has a folder selected (an opening's) is left for the openings.
  const ImapSessions::Fits fits = [](SessionLease& kept) {
    return kept.knows().qresync.has_value() || kept.knows().selected.empty();
  };
  auto lease = sessions_.lease(a, fits);
  if (!lease) return fail(lease.error());
  auto out = lease_resync_headers(*lease, folder, cap, days, cached, sink);
  if (!out) {
    lease->drop();
    return out;
  }
  // New INBOX mail goes through the spam pass and the rules right after, over this
  // session, which then logs out (they move and flag); otherwise the owner keeps it.
  if (for_pass && !out->fresh.empty())
    out->session = std::move(*lease);
  else
    lease->keep(sessions_);
  return out;
}

Result<std::vector<MessageSummary>> ImapMailServer::sync_headers(const Account& a, std::string_view folder,
                                                                uint32_t cap, uint32_t days) {
  // The empty CachedFolder makes every header of the window count as fresh. The last argument must
  // stay false: only the headers are returned, so a session left inside the window would be lost
  // with it.
  auto got = window(a, folder, cap, days, CachedFolder{}, nullptr, false);
  if (!got) return fail(got.error());
  return std::move(got->fresh);
}

Result<FolderWindow> ImapMailServer::resync_headers(const Account& a, std::string_view folder, uint32_t cap,
                                                    uint32_t days, const CachedFolder& cached,
                                                    const FreshRowsSink* sink) {
  // Fresh messages in "INBOX" make the caller owner of the session in the returned window. With no
  // fresh messages, or in another folder, the session goes back to sessions_.
  return window(a, folder, cap, days, cached, sink, folder == "INBOX");
}

Result<OlderHeaders> ImapMailServer::older_headers(const Account& a, std::string_view folder, uint32_t below_uid,
                                                  uint32_t count) {
  return shared(a, [&](SessionUse& use) {
    use->knows().selected.clear();
    auto out = session_older_headers(use->session(), a.id, folder, below_uid, count);
    if (out) use->knows().selected = folder;
    return out;
  });
}

Result<FetchedAttachment> ImapMailServer::fetch_attachment(const Account& a, std::string_view folder, uint32_t uid,
                                                          std::size_t index) {
  return shared(a, [&](SessionUse& use) -> Result<FetchedAttachment> {
    // Filled by the callback while the parsed message is at hand. Two outcomes stay apart: done
    // fails when the message could not be fetched, and found stays empty when it was read but has
    // no attachment at index.
    std::optional<FetchedAttachment> found;
    auto done = session_with_fetched_message(*use, folder, uid,
                                             [&](GMimeObject* top) { found = extract_attachment(top, index); });
    if (!done) return fail(done.error());
    if (!found) return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentMissing));
    return std::move(*found);
  });
}

Result<std::vector<FetchedAttachment>> ImapMailServer::fetch_attachments(const Account& a, std::string_view folder,
                                                                         uint32_t uid, std::size_t limit) {
  return shared(a, [&](SessionUse& use) -> Result<std::vector<FetchedAttachment>> {
    // A message without attachments is a success with an empty list here, unlike in
    // fetch_attachment.
    std::vector<FetchedAttachment> found;
    auto done = session_with_fetched_message(*use, folder, uid,
                                             [&](GMimeObject* top) { found = extract_attachments(top, limit); });
    if (!done) return fail(done.error());
    return found;
  });
}

Result<std::vector<uint32_t>> ImapMailServer::find_snoozed(const Account& a, std::string_view message_id) {
  return shared(a, [&](SessionUse& use) -> Result<std::vector<uint32_t>> {
    // The snooze folder is made below the personal prefix (see session_create_folder).
    const std::string snoozed = personal_folder_name(session_namespaces(use->session()), kSnoozeFolder);
    if (auto box = use->select(snoozed); !box)
      return fail(session_select_failure(use->session(), snoozed, box.error()));
    return session_find_by_message_id(use->session(), message_id);
  });
}

Status ImapMailServer::delete_messages(const Account& a, std::string_view folder, std::span<const uint32_t> uids) {
  if (uids.empty()) return {};
  return on_session(a, [&](SessionUse& use) -> Status {
    if (auto st = use->select(folder); !st) return fail(session_select_failure(use->session(), folder, st.error()));
    // Only what the folder holds is marked: a UID it does not have is the caller's error.
    auto there = session_present_uids(use->session(), uids);
    if (!there) return fail(there.error());
    // Passes the UIDs just confirmed, not the caller's list: asked for 4, 5 and 6 where the folder
    // holds 4 and 6, it deletes those two.
    return session_delete_uids(use->session(), *there);
  });
}

Result<uint32_t> ImapMailServer::empty_folder(const Account& a, std::string_view folder,
                                              const std::optional<std::string>& trash) {
  return on_session(a, [&](SessionUse& use) {
    // The SELECT inside leaves that folder selected.
    use->knows().selected.clear();
    auto count = session_empty_folder(use->session(), folder, trash);
    if (count) use->knows().selected = folder;
    return count;
  });
}

Result<AccountSearch> ImapMailServer::search_account(const Account& a, const SearchCriteria& c) {
  // Only reading: over the kept session, given back with the last folder selected. A
  // connection a folder broke is replaced by a login of the search's own.
  auto lease = sessions_.lease(a);
  if (!lease) return fail(lease.error());
  // The lease goes in by reference and the login as a callback, so the search can replace a broken
  // connection midway and carry on with the remaining folders.
  auto found = session_search_account(
      *lease, [&] { return sessions_.login(a); }, c);
  // A search can succeed although its connection ended along the way, so success alone is not
  // enough to give the session back.
  if (found && lease->usable()) lease->keep(sessions_);
  return found;
}

}  // namespace tarvion
