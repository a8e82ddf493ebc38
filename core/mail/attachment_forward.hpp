// All of a message's attachments handed to the composer as records, for forwarding: at
// most 50 and 25 MiB of raw bytes together. Every fetch peeks, so the message stays
// unread on the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "mail/mailbox_ops.hpp"
#include "mail/outgoing.hpp"
#include "store/store.hpp"

namespace tarvion {

inline constexpr std::size_t kForwardMaxAttachments = 50;
inline constexpr uint64_t kForwardMaxBytes = 26214400;  // 25 MiB of raw bytes, before Base64

// The first min(count, 50) attachments in list order, all of them or an error.
Result<std::vector<OutAttachment>> forward_attachments(const Store& store, const MailboxOps& ops,
                                                       std::string_view account_id, std::string_view folder,
                                                       uint32_t uid, uint64_t count);

}  // namespace tarvion
