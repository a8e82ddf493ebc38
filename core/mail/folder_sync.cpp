#include "mail/folder_sync.hpp"

#include <algorithm>
#include <limits>

#include "base/time_util.hpp"
#include "mail/body_cache.hpp"
#include "mail/folder_sync_page.hpp"
#include "mail/header_writer.hpp"
#include "mail/inbox_sync_lock.hpp"
#include "profile/profile_store.hpp"
#include "store/accounts.hpp"
#include "store/folder_state.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "tls/tls_failure.hpp"

namespace tarvion {

namespace {

uint32_t sync_days(const Store& store) {
  auto profile = load_profile(store);
  return profile ? profile->sync.days : kDaysWithoutProfile;
}

// Every UID of the window, cached before or not.
std::vector<uint32_t> uids_of(const FolderWindow& window) {
  std::vector<uint32_t> uids;
  uids.reserve(window.fresh.size() + window.known.size());
  for (const auto& r : window.fresh) uids.push_back(r.uid);
  for (const auto& k : window.known) uids.push_back(k.uid);
  return uids;
}

// The rows at or above the coverage the server did not list, and those it said vanished
// below it; then the mod-sequence the folder now stands at, for the next sync.
Status drop_unlisted_and_vanished(const Store& store, std::string_view account_id, std::string_view folder,
                                  const FolderWindow& window, std::span<const uint32_t> uids) {
  if (auto st = drop_unlisted(store, account_id, folder, uids, *window.covered_from); !st) return st;
  if (auto st = delete_uids(store, account_id, folder, window.vanished); !st) return st;
  if (window.changedsince_refused)
    if (auto st = keep_changedsince_refused(store, account_id); !st) return st;
  return keep_highest_modseq(store, account_id, folder, window.highest_modseq.value_or(0));
}

// Writes one fetched window and drops what the server no longer lists: every cached row in
// the UID range the server was asked about and did not list. A server side that cannot
// say which range it covered leaves the older rule: without a date window the list counts
// as the whole folder when it came back shorter than the page; a date window saw only the
// mail since its first day, so rows below the lowest UID it listed stay, and a window
// with nothing in it removes nothing.
// The flags the user set after `watch` began stay as the user set them.
Status store_window(const Store& store, std::string_view account_id, std::string_view folder,
                    const FolderWindow& window, uint32_t page, uint32_t days, const Store::FlagWatch& watch) {
  if (!window.fresh_stored)
    if (auto st = upsert_headers(store, account_id, folder, window.fresh, &watch); !st) return st;
  if (auto st = update_flags(store, account_id, folder, window.known, &watch); !st) return st;
  const auto uids = uids_of(window);
  if (window.covered_from) return drop_unlisted_and_vanished(store, account_id, folder, window, uids);
  if (days != 0 && uids.empty()) return {};
  return reconcile_folder(store, account_id, folder, uids, days == 0 && uids.size() < page);
}

// What the cache holds of the folder: the server then sends only the flags of these.
Result<CachedFolder> cached_folder(const Store& store, std::string_view account_id, std::string_view folder) {
  auto kept = kept_folder_state(store, account_id, folder);
  if (!kept) return fail(kept.error());
  auto uids = newest_uids(store, account_id, folder, kKnownUidRows);
  if (!uids) return fail(uids.error());
  return CachedFolder{kept->uid_validity, std::unordered_set<uint32_t>(uids->begin(), uids->end()),
                      kept->highest_modseq, kept->changedsince_refused};
}

// A folder made anew on the server (another UIDVALIDITY) loses its cached rows before the
// new ones are stored: its UIDs now name other messages. Answers whether it did.
// So does one made anew under the same UIDVALIDITY (FolderWindow::made_anew).
Result<bool> keep_folder_validity(const Store& store, std::string_view account_id, std::string_view folder,
                                  const FolderWindow& window) {
  if (window.made_anew)
    if (auto st = delete_folder_local(store, account_id, folder); !st) return fail(st.error());
  if (window.fresh.empty() && window.known.empty()) return window.made_anew;
  auto dropped = keep_uid_validity(store, account_id, folder, window.uid_validity);
  if (!dropped) return dropped;
  return *dropped || window.made_anew;
}

// One folder's window from the server into the cache; for the INBOX also its new mail's
// pass, to run next (it takes the sync's turn). `known` is what the cache held before:
// after a new UIDVALIDITY none of it. The server's goodbye travels while the window is
// stored, and is over before the pass.
Result<std::optional<NewMailPass>> sync_window(const Store& store, const MailboxOps& ops, const Account& account,
                                               std::string_view folder, const CachedFolder& cached,
                                               FolderWindow& window, uint32_t page, uint32_t days, InboxSyncTurn& turn,
                                               const Store::FlagWatch& watch) {
  auto dropped = keep_folder_validity(store, account.id, folder, window);
  if (!dropped) return fail(dropped.error());
  if (auto st = store_window(store, account.id, folder, window, page, days, watch); !st) return fail(st.error());
  if (!window.session.usable()) window.session.release();
  if (folder != "INBOX") return std::optional<NewMailPass>();
  std::set<uint32_t> known;
  if (!*dropped) known.insert(cached.uids.begin(), cached.uids.end());
  // Nothing new and no session left open: no pass to run (a refresh with no new mail).
  const bool any_new = std::any_of(window.fresh.begin(), window.fresh.end(),
                                   [&](const MessageSummary& m) { return !known.contains(m.uid); });
  if (!any_new && !window.session.usable()) return std::optional<NewMailPass>();
  return std::optional<NewMailPass>(std::in_place, store, ops, account, window, std::move(known), std::move(turn));
}

// How many of the newest messages a sync's window must list to answer `page` rows: the
// page itself while the cache holds fewer rows (the rest come from the server), else the
// first page's. The rows held below that window are asked about by their flags, or by what
// changed since the cache's mod-sequence (flags_below_window), so they come back as the
// server has them now without their window being fetched again. Rows a cut-off sync left
// under no kept UIDVALIDITY are asked about anew, and past the UIDs a cache is told of
// nothing below would be asked about: such pages keep their whole window.
uint32_t window_page(const CachedFolder& cached, uint32_t page) {
  const bool answered = cached.uid_validity != 0 && cached.uids.size() >= page && page <= kKnownUidRows;
  return answered ? std::min(page, kDefaultPageSize) : page;
}

}  // namespace

uint32_t folder_header_cap(std::optional<uint32_t> limit, uint32_t days) {
  return std::max(limit.value_or(0), days == 0 ? 1000u : 1500u);
}

uint32_t inbox_header_cap(uint32_t page, uint32_t days) { return days == 0 ? page : std::max(page, 600u); }

uint32_t all_inboxes_rows(uint32_t page) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{page} * 2, std::numeric_limits<uint32_t>::max()));
}

Result<std::set<uint32_t>> collect_uid_set(const Store& store, std::string_view account_id) {
  auto uids = newest_uids(store, account_id, "INBOX", kKnownUidRows);
  if (!uids) return std::unexpected(uids.error());
  return std::set<uint32_t>(uids->begin(), uids->end());
}

Result<SyncedFolder> sync_folder_first(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                       std::string_view folder, std::optional<uint32_t> limit) {
  auto account = account_get(store, account_id);
  if (!account) return std::unexpected(account.error());
  if (!*account) return std::unexpected(account_missing_error());
  const uint32_t page = limit.value_or(kDefaultPageSize);
  const uint32_t days = sync_days(store);
  // Only the exact name: "Inbox" or "inbox" is an ordinary folder here.
  InboxSyncTurn one_at_a_time;
  if (folder == "INBOX") {
    one_at_a_time = lock_inbox_sync(account_id, ops.inbox_wait);
    if (!one_at_a_time) return std::unexpected(inbox_sync_busy_error());
  }
  // From before the server is asked for the folder's flags: a star or read mark the user
  // sets meanwhile is newer than what the server answers.
  const Store::FlagWatch watch = store.watch_flags();
  auto cached = cached_folder(store, account_id, folder);
  if (!cached) return std::unexpected(cached.error());
  // The search index's filler starts on the new rows once the sync has its page: before,
  // its batches took the store's lock between the sync's last writes and the processor
  // beside the page being made.
  const Store::FillerHold after_the_page = store.hold_filler();
  // The new headers go into the cache while the server still sends them; the folder's
  // UIDVALIDITY is kept only once the whole window is in (sync_window), so a sync cut off
  // before leaves rows the next one takes for unverified and fetches again.
  HeaderWriter writer(store, account_id, folder);
  auto window = ops.server.resync_headers(**account, folder, folder_header_cap(window_page(*cached, page), days), days,
                                          *cached, &writer.sink());
  if (!window) return std::unexpected(window.error());
  // Made before the pass takes the fetched rows over: with nothing cached, they are the
  // folder. (While the last of them are written.) Rows that are the page as they stand
  // are answered as they are, from the pass's hands when it takes them.
  const bool as_fetched = cached->uids.empty() && fetched_as_page(account_id, folder, window->fresh, page);
  std::optional<std::vector<MessageSummary>> made;
  if (cached->uids.empty() && !as_fetched) made = page_of_fetched(account_id, folder, window->fresh, page);
  if (auto written = writer.finish(); !written) return std::unexpected(written.error());
  auto pass = sync_window(store, ops, **account, folder, *cached, *window, page, days, one_at_a_time, watch);
  if (!pass) return std::unexpected(pass.error());
  SyncedFolder out{{}, std::move(*pass)};
  if (as_fetched) {
    const bool passed_on = out.pass.has_value();
    auto same = stored_as(store, account_id, folder, page,
                          passed_on ? out.pass->rows() : std::span<const MessageSummary>(window->fresh));
    if (!same) return std::unexpected(same.error());
    if (*same) {
      if (passed_on) {
        out.rows_of_pass = true;
      } else {
        out.rows = std::move(window->fresh);
      }
      return out;
    }
  }
  auto rows = synced_page(store, account_id, folder, page, std::move(made));
  if (!rows) return std::unexpected(rows.error());
  out.rows = std::move(*rows);
  return out;
}

Result<std::vector<MessageSummary>> sync_folder(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                                std::string_view folder, std::optional<uint32_t> limit) {
  auto synced = sync_folder_first(store, ops, account_id, folder, limit);
  if (!synced) return std::unexpected(synced.error());
  if (!synced->pass) return std::move(synced->rows);
  synced->pass->run();
  return folder_messages(store, account_id, folder, limit.value_or(kDefaultPageSize));
}

namespace {

// Every inbox synced, each new-mail pass left in `later` in account order.
Result<InboxesSync> sync_inboxes(const Store& store, const MailboxOps& ops, std::optional<uint32_t> limit,
                                 std::vector<NewMailPass>& later) {
  const uint32_t page = limit.value_or(kDefaultPageSize);
  const uint32_t days = sync_days(store);

  auto accounts = account_list(store);
  if (!accounts) return std::unexpected(accounts.error());
  // As for one folder: the filler indexes what every inbox brought once the rows are read
  // (and while bodies are fetched).
  std::optional<Store::FillerHold> after_the_rows(store.hold_filler());
  InboxesSync out;
  auto failed = [&](const Account& account, const CoreError& e) {
    ShownError shown = shown_error(e);
    out.failures.push_back(AccountFailure{account.id, account.email, std::move(shown.text), shown.id});
  };
  for (const auto& account : *accounts) {
    auto one_at_a_time = lock_inbox_sync(account.id, ops.inbox_wait);
    if (!one_at_a_time) {
      failed(account, inbox_sync_busy_error());
      continue;
    }
    const Store::FlagWatch watch = store.watch_flags();
    auto cached = cached_folder(store, account.id, "INBOX");
    if (!cached) return std::unexpected(cached.error());
    HeaderWriter writer(store, account.id, "INBOX");
    const uint32_t cap = inbox_header_cap(window_page(*cached, page), days);
    auto window = ops.server.resync_headers(account, "INBOX", cap, days, *cached, &writer.sink());
    if (!window) {
      failed(account, window.error());
      continue;
    }
    if (auto written = writer.finish(); !written) return std::unexpected(written.error());
    auto pass = sync_window(store, ops, account, "INBOX", *cached, *window, page, days, one_at_a_time, watch);
    if (!pass) return std::unexpected(pass.error());
    if (*pass) later.push_back(std::move(**pass));
  }

  auto rows = inbox_or_flagged_messages(store, all_inboxes_rows(page), false);
  if (!rows) return std::unexpected(rows.error());
  out.rows = std::move(*rows);
  after_the_rows.reset();

  auto profile = load_profile(store);
  if (profile && profile->sync.prilohy == "automaticky") {
    if (auto st = prefetch_bodies(store, ops, out.rows, profile->sync.prilohy_dni); !st) {
      return std::unexpected(st.error());
    }
  }
  return out;
}

}  // namespace

Result<InboxesSyncFirst> sync_all_inboxes_first(const Store& store, const MailboxOps& ops,
                                                std::optional<uint32_t> limit) {
  InboxesSyncFirst out;
  auto synced = sync_inboxes(store, ops, limit, out.passes);
  if (!synced) {
    // The accounts synced before the failure keep their changes, their passes included.
    for (NewMailPass& pass : out.passes) pass.run();
    return std::unexpected(synced.error());
  }
  out.sync = std::move(*synced);
  return out;
}

Status prefetch_bodies(const Store& store, const MailboxOps& ops, std::span<const MessageSummary> rows,
                       uint32_t window_days) {
  // A window reaching before the first representable day means no prefetch at all.
  const auto cutoff = rfc3339_days_before_now(std::max<uint32_t>(window_days, 1));
  if (!cutoff) return {};
  int stored = 0;
  for (const auto& row : rows) {
    if (stored >= kPrefetchMaxBodies) break;
    if (!row.has_attachments || row.date < *cutoff) continue;
    auto cached = body_get(store, row.account_id, row.folder, row.uid);
    if (!cached) return std::unexpected(cached.error());
    if (*cached) continue;
    auto account = account_get(store, row.account_id);
    if (!account || !*account) continue;
    auto detail = ops.server.fetch_body(**account, row.folder, row.uid, true);
    if (!detail) continue;
    if (auto st = cache_clean_body(store, row.account_id, row.folder, row.uid, *detail); !st) return st;
    ++stored;
  }
  return {};
}

}  // namespace tarvion
