#include "mail/attachment_forward.hpp"

#include <algorithm>
#include <string>

#include "base/base64.hpp"
#include "store/accounts.hpp"

namespace tarvion {
namespace {


}  // namespace

Result<std::vector<OutAttachment>> forward_attachments(const Store& store, const MailboxOps& ops,
                                                       std::string_view account_id, std::string_view folder,
                                                       uint32_t uid, uint64_t count) {
  auto account = account_get_existing(store, account_id);
  if (!account) return fail(account.error());
  const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, kForwardMaxAttachments));
  std::vector<OutAttachment> out;
  if (n == 0) return out;

  auto fetched = ops.server.fetch_attachments(*account, folder, uid, n);
  if (!fetched) return fail(fetched.error());
  // Checked position by position, so a message both short of attachments and too large
  // answers whichever comes first in the list.
  uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= fetched->size()) return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentMissing));
    FetchedAttachment& a = (*fetched)[i];
    total += a.data.size();
    if (total > kForwardMaxBytes) return fail(filled_error(CoreErrorKind::Other, ErrorId::ForwardTooLarge));
    out.push_back(OutAttachment{std::move(a.name), std::move(a.mime), base64_encode(a.data)});
    std::string().swap(a.data);
  }
  return out;
}

}  // namespace tarvion
