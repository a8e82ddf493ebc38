/*
 * Gives the interface its plain defaults and the helpers that work over any implementation of it.
 * The default resync_headers ignores the cache and the sink and wraps a full sync_headers.
 */
#include "mail/mail_server.hpp"

namespace tarvion {

HeldLease MailServer::hold(SessionLease lease) { return HeldLease(std::move(lease), {}); }

Result<FolderWindow> MailServer::resync_headers(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                                const CachedFolder&, const FreshRowsSink*) {
  auto headers = sync_headers(a, folder, cap, days);
  if (!headers) return fail(headers.error());
  return window_of_fresh(std::move(*headers));
}

namespace {
constexpr uint32_t kNewestSent = 1500;
}

// The answer points into the caller's list, so it is valid only while that list lives.
const FolderInfo* folder_with_role(std::span<const FolderInfo> folders, std::string_view role) {
  for (const FolderInfo& f : folders)
    if (f.role == role) return &f;
  return nullptr;
}

Result<std::string> find_junk_folder(MailServer& server, const Account& account) {
  auto folders = server.list_folders(account);
  if (!folders) return fail(folders.error());
  if (const FolderInfo* junk = folder_with_role(*folders, "Junk")) return junk->name;
  return server.create_folder(account, "Junk");
}

std::string sent_fetch_range(uint32_t count) {
  if (count == 0) return {};
  // Both ends count, hence the + 1: 4000 messages give 2501:4000, which is 1500 of them. Up to
  // 1500 the range starts at 1, as the unsigned subtraction would wrap.
  uint32_t first = count > kNewestSent ? count - kNewestSent + 1 : 1;
  return std::to_string(first) + ":" + std::to_string(count);
}

}  // namespace tarvion
