#include "mail/older_messages.hpp"

#include <algorithm>
#include <mutex>

#include "mail/folder_sync.hpp"
#include "mail/inbox_sync_lock.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"

namespace tarvion {

Result<std::vector<MessageSummary>> load_older_messages(const Store& store, const MailboxOps& ops,
                                                        std::string_view account_id, std::string_view folder,
                                                        uint32_t page, const std::optional<ListCursor>& after) {
  auto shown = folder_messages(store, account_id, folder, page, after);
  if (!shown || shown->size() >= page) return shown;
  auto account = account_get(store, account_id);
  if (!account) return fail(account.error());
  if (!*account) return fail(account_missing_error());
  // Beside an INBOX sync of the same account, the batch could land under a UIDVALIDITY
  // that sync has just replaced.
  InboxSyncTurn one_at_a_time;
  if (folder == "INBOX") {
    one_at_a_time = lock_inbox_sync(account_id, ops.inbox_wait);
    if (!one_at_a_time) return fail(inbox_sync_busy_error());
  }
  const auto whole_sync = [&] {
    if (one_at_a_time) one_at_a_time.unlock();  // the sync takes it itself
    if (!after) return sync_folder(store, ops, account_id, folder, page);
    if (auto synced = sync_folder(store, ops, account_id, folder, page); !synced) return synced;
    return folder_messages(store, account_id, folder, page, after);
  };
  auto validity = kept_uid_validity(store, account_id, folder);
  if (!validity) return fail(validity.error());
  auto lowest = lowest_cached_uid(store, account_id, folder);
  if (!lowest) return fail(lowest.error());
  if (*validity == 0 || !*lowest) return whole_sync();
  const auto lacking = static_cast<uint32_t>(page - shown->size());
  auto older = ops.server.older_headers(**account, folder, **lowest, std::max(kOlderBatch, lacking));
  if (!older) return fail(older.error());
  // The cached UIDs name other messages now: the folder is read anew, as any sync does.
  if (older->uid_validity != *validity) return whole_sync();
  if (auto st = upsert_headers(store, account_id, folder, older->rows); !st) return fail(st.error());
  one_at_a_time = {};
  return folder_messages(store, account_id, folder, page, after);
}

}  // namespace tarvion
