// The server operations the folder synchronisation and message reading go through, as
// one record of functions: the program fills it with the real IMAP operations, tests can
// count what is asked of the server without one.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "tarvion/accounts.hpp"
#include "tarvion/core_error.hpp"
#include "tarvion/message_summary.hpp"
#include "tarvion/overenie.hpp"
#include "tarvion/store.hpp"

namespace tarvion::app {

struct MailboxOps {
  // The newest headers of a folder, at most `cap`, by position (days 0) or date window.
  std::function<Result<std::vector<MessageSummary>>(const Account&, std::string_view folder, uint32_t cap,
                                                    uint32_t days)>
      sync_headers;
  // The whole message; `peek` leaves the seen flag as it was.
  std::function<Result<MessageDetail>(const Account&, std::string_view folder, uint32_t uid, bool peek)> fetch_body;
  // The spam pass and the mail rules over the inbox rows not in `cached_before`; never fails.
  std::function<void(const Store&, const Account&, std::span<const MessageSummary> rows,
                     const std::set<uint32_t>& cached_before)>
      filter_new_mail;
};

// The program's operations (IMAP for the first two).
MailboxOps real_mailbox_ops();

}  // namespace tarvion::app
