// The attachment names of messages whose headers are cached but whose bodies are not,
// filled in for the local search: the bodies fetched (peeking) and cached clean.
#pragma once

#include <cstdint>
#include <optional>

#include "base/core_error.hpp"
#include "mail/mailbox_ops.hpp"
#include "store/store.hpp"

namespace tarvion {

inline constexpr uint32_t kAttachmentNamesDefaultLimit = 60;

// The number of bodies stored, at most `limit` (default 60); server failures skip their
// message until next time, a database failure ends it.
Result<uint32_t> doplnit_nazvy_priloh(const Store& store, const MailboxOps& ops, std::optional<uint32_t> limit);

}  // namespace tarvion
