/*
 * Brings message headers from the mail server into the store and answers with rows read back from
 * the store, for one folder or for every account's inbox. Both roads keep one order: take the
 * account's inbox lock, fetch, drop the rows of a remade folder, note the known UIDs, store the
 * batch, then filter the new mail. The known UIDs have to be read before the batch is stored, or
 * the new messages would already be among them. The pass over all inboxes can also fetch message
 * bodies ahead.
 */
#include "commands/synchronizacia.hpp"

#include <algorithm>
#include <limits>

#include "store/accounts.hpp"
#include "analysis/html_clean.hpp"
#include "commands/inbox_sync_lock.hpp"
#include "profile/profile_store.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "base/time_util.hpp"

namespace tarvion::app {

namespace {

// A profile that cannot be loaded does not stop a sync; the fixed number of days takes its place.
// In this code 0 days means no date window.
uint32_t sync_days(const Store& store) {
  auto profile = load_profile(store);
  return profile ? profile->sync.days : kDaysWithoutProfile;
}

std::vector<uint32_t> uids_of(std::span<const MessageSummary> rows) {
  std::vector<uint32_t> uids;
  uids.reserve(rows.size());
  for (const auto& r : rows) uids.push_back(r.uid);
  return uids;
}

// Writes one fetched batch and drops what the server no longer lists. Without a date
// window the list counts as the whole folder when it came back shorter than the page. A
// date window saw only the mail since its first day: rows below the lowest UID it listed
// stay, and a window with nothing in it removes nothing.
Status store_batch(const Store& store, std::string_view account_id, std::string_view folder,
                   std::span<const MessageSummary> headers, uint32_t page, uint32_t days) {
  if (auto st = upsert_headers(store, account_id, folder, headers); !st) return st;
  if (days != 0 && headers.empty()) return {};
  const auto uids = uids_of(headers);
  // Without a window and with a page of 50, 30 headers pass true here and 50 pass false. With a
  // window the flag is false for any number of headers.
  return reconcile_folder(store, account_id, folder, uids, days == 0 && headers.size() < page);
}

CoreError inbox_sync_busy_error() {
  return other_error("predchádzajúca synchronizácia tohto účtu ešte neskončila, skús to o chvíľu");
}

// A folder made anew on the server (another UIDVALIDITY) loses its cached rows before the
// new ones are stored: its UIDs now name other messages.
Status keep_folder_validity(const Store& store, std::string_view account_id, std::string_view folder,
                            std::span<const MessageSummary> headers) {
  // The validity is read from the first header, so an empty list gives nothing to compare and the
  // cached rows stay for now.
  if (headers.empty()) return {};
  auto kept = keep_uid_validity(store, account_id, folder, headers.front().uid_validity);
  if (!kept) return fail(kept.error());
  return {};
}

}  // namespace

// The limit can only raise the cap. A limit of 50 without a window still gives 1000, and a limit
// of 3000 with a 30-day window gives 3000.
uint32_t folder_header_cap(std::optional<uint32_t> limit, uint32_t days) {
  return std::max(limit.value_or(0), days == 0 ? 1000u : 1500u);
}

// A page of 50 gives 50 without a window and 600 with one; a page of 800 gives 800 either way.
uint32_t inbox_header_cap(uint32_t page, uint32_t days) { return days == 0 ? page : std::max(page, 600u); }

// Doubled in 64 bits and then capped, so a huge page cannot wrap round to a small number: 50 gives
// 100, and 3,000,000,000 gives 4,294,967,295.
uint32_t all_inboxes_rows(uint32_t page) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{page} * 2, std::numeric_limits<uint32_t>::max()));
}

// Holds at most the newest kKnownUidRows UIDs of the cached inbox, so an older cached message may
// be absent from the set.
Result<std::set<uint32_t>> collect_uid_set(const Store& store, std::string_view account_id) {
  auto uids = newest_uids(store, account_id, "INBOX", kKnownUidRows);
  if (!uids) return std::unexpected(uids.error());
  return std::set<uint32_t>(uids->begin(), uids->end());
}

Result<std::vector<MessageSummary>> sync_folder(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                                std::string_view folder, std::optional<uint32_t> limit) {
  auto account = account_get(store, account_id);
  if (!account) return std::unexpected(account.error());
  // Two different outcomes: the read above can fail, or it can succeed and find no account.
  if (!*account) return std::unexpected(account_missing_error());
  const uint32_t page = limit.value_or(kDefaultPageSize);
  const uint32_t days = sync_days(store);
  // Only the exact name: "Inbox" or "inbox" is an ordinary folder here.
  const bool inbox = folder == "INBOX";
  // Declared outside the branch so that the lock lasts through the store writes and the filter.
  // For other folders it stays empty.
  std::unique_lock<std::timed_mutex> one_at_a_time;
  if (inbox) {
    one_at_a_time = lock_inbox_sync(account_id, ops.inbox_wait);
    if (!one_at_a_time) return std::unexpected(inbox_sync_busy_error());
  }

  // The cap is usually far above the page: the page only limits the rows answered and decides in
  // store_batch whether the list was the whole folder.
  auto headers = ops.server.sync_headers(**account, folder, folder_header_cap(limit, days), days);
  if (!headers) return std::unexpected(headers.error());
  if (auto kept = keep_folder_validity(store, account_id, folder, *headers); !kept) return std::unexpected(kept.error());

  std::set<uint32_t> known;
  if (inbox) {
    // Read after the validity check, so UIDs of a remade folder do not pass for known ones, and
    // before store_batch adds the new ones.
    auto set = collect_uid_set(store, account_id);
    if (!set) return std::unexpected(set.error());
    known = std::move(*set);
  }
  if (auto st = store_batch(store, account_id, folder, *headers, page, days); !st) return std::unexpected(st.error());
  if (inbox) ops.filter_new_mail(store, **account, *headers, known);
  // unlock() throws on a lock that owns no mutex, hence the test. The rows are read after the lock
  // is given back.
  if (one_at_a_time) one_at_a_time.unlock();
  return folder_messages(store, account_id, folder, page);
}

// A busy lock or a server error costs only that account and is noted, while a store error ends the
// whole pass.
Result<std::vector<MessageSummary>> sync_all_inboxes(const Store& store, const MailboxOps& ops,
                                                     std::optional<uint32_t> limit) {
  const uint32_t page = limit.value_or(kDefaultPageSize);
  const uint32_t days = sync_days(store);
  const uint32_t cap = inbox_header_cap(page, days);

  auto accounts = account_list(store);
  if (!accounts) return std::unexpected(accounts.error());
  std::vector<std::string> failures;
  for (const auto& account : *accounts) {
    // Lives for one turn of the loop, so each account's lock is released before the next is taken,
    // also on `continue`.
    auto one_at_a_time = lock_inbox_sync(account.id, ops.inbox_wait);
    if (!one_at_a_time) {
      failures.push_back(account.email + ": " + core_error_display(inbox_sync_busy_error()));
      continue;
    }
    auto headers = ops.server.sync_headers(account, "INBOX", cap, days);
    if (!headers) {
      failures.push_back(account.email + ": " + core_error_display(headers.error()));
      continue;
    }
    if (auto kept = keep_folder_validity(store, account.id, "INBOX", *headers); !kept)
      return std::unexpected(kept.error());
    auto known = collect_uid_set(store, account.id);
    if (!known) return std::unexpected(known.error());
    if (auto st = store_batch(store, account.id, "INBOX", *headers, page, days); !st) return std::unexpected(st.error());
    ops.filter_new_mail(store, account, *headers, *known);
  }

  auto rows = inbox_or_flagged_messages(store, all_inboxes_rows(page), false);
  if (!rows) return std::unexpected(rows.error());
  // The noted failures become the answer only when there is no row to show; with even one row, the
  // rows are answered instead.
  if (rows->empty() && !failures.empty()) {
    std::string text;
    for (const auto& f : failures) {
      if (!text.empty()) text += "; ";
      text += f;
    }
    return std::unexpected(other_error(text));
  }

  auto profile = load_profile(store);
  if (profile && profile->sync.prilohy == "automaticky") {
    if (auto st = prefetch_bodies(store, ops, *rows, profile->sync.prilohy_dni); !st) {
      return std::unexpected(st.error());
    }
  }
  return rows;
}

std::string joined_attachment_names(const MessageDetail& detail) {
  std::string names;
  for (const auto& a : detail.attachments) {
    if (!names.empty()) names += ' ';
    names += a.name;
  }
  return names;
}

// The HTML goes through sanitize_html before it is stored. A message without HTML is stored with
// no value, not with an empty text.
Status cache_clean_body(const Store& store, std::string_view account_id, std::string_view folder, uint32_t uid,
                        const MessageDetail& detail) {
  std::optional<std::string> html;
  if (detail.html) html = sanitize_html(*detail.html);
  return body_put(store, account_id, folder, uid, html, detail.text, joined_attachment_names(detail));
}

Status prefetch_bodies(const Store& store, const MailboxOps& ops, std::span<const MessageSummary> rows,
                       uint32_t window_days) {
  // A window reaching before the first representable day means no prefetch at all.
  const auto cutoff = rfc3339_days_before_now(std::max<uint32_t>(window_days, 1));
  if (!cutoff) return {};
  // Counts stored bodies only, so skipped rows and failed fetches do not use up the limit.
  int stored = 0;
  for (const auto& row : rows) {
    if (stored >= kPrefetchMaxBodies) break;
    if (!row.has_attachments || row.date < *cutoff) continue;
    auto cached = body_get(store, row.account_id, row.folder, row.uid);
    if (!cached) return std::unexpected(cached.error());
    if (*cached) continue;
    auto account = account_get(store, row.account_id);
    // A missing or unreadable account, or a failed fetch below, skips just this row; an error of
    // the body cache ends the pass.
    if (!account || !*account) continue;
    auto detail = ops.server.fetch_body(**account, row.folder, row.uid, true);
    if (!detail) continue;
    if (auto st = cache_clean_body(store, row.account_id, row.folder, row.uid, *detail); !st) return st;
    ++stored;
  }
  return {};
}

}  // namespace tarvion::app
