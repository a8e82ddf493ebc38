#include "mail/attachment_names.hpp"

#include "mail/body_cache.hpp"
#include "store/accounts.hpp"
#include "store/store_bodies.hpp"

namespace tarvion {

Result<uint32_t> doplnit_nazvy_priloh(const Store& store, const MailboxOps& ops, std::optional<uint32_t> limit) {
  auto candidates = attachment_name_backlog(store, limit.value_or(kAttachmentNamesDefaultLimit));
  if (!candidates) return fail(candidates.error());
  uint32_t stored = 0;
  for (const MessageKey& key : *candidates) {
    auto account = account_get(store, key.account_id);
    if (!account) return fail(account.error());
    if (!*account) continue;  // deleted meanwhile
    auto detail = ops.server.fetch_body(**account, key.folder, key.uid, true);
    if (!detail) continue;  // gone from the server, or the server unreachable: next time
    if (auto st = cache_clean_body(store, key.account_id, key.folder, key.uid, *detail); !st) return fail(st.error());
    ++stored;
  }
  return stored;
}

}  // namespace tarvion
