// Opening one message: always the whole source from the server, marking it seen there;
// the cleaned body cached for local search, the cached header marked seen, and the
// spam verdict with the user's threshold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/mailbox_ops.hpp"
#include "commands/read_memo.hpp"
#include "base/core_error.hpp"
#include "analysis/overenie.hpp"
#include "store/store.hpp"

namespace tarvion::app {

// The address of a From text: after its last "<" (the whole text without one), trailing
// ">" removed, trimmed. Case stays.
std::string sender_address_from_text(std::string_view from);

// With `memo`, the cleaned HTML and the verdict's content signals of texts seen before are
// taken from it, and those of new texts kept in it.
Result<MessageDetail> get_message(const Store& store, const MailboxOps& ops, std::string_view account_id,
                                  std::string_view folder, uint32_t uid, ReadMemo* memo = nullptr);

}  // namespace tarvion::app
