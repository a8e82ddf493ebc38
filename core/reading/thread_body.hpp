// A message of the open conversation read for its summary: the body alone, from the body
// cache when it is there, else peeked from the server (BODY.PEEK, so the message stays
// unread there) and cached cleaned. The cached header is never marked read: only opening a
// message does that.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/core_error.hpp"
#include "mail/mail_server.hpp"
#include "store/store.hpp"
#include "store/store_bodies.hpp"

namespace tarvion {

// Errors: "účet už v Tarvione nie je"; the server's, when the body is not cached. A cache write that
// fails does not fail the reading.
Result<CachedBody> read_thread_body(const Store& store, MailServer& server, std::string_view account_id,
                                    std::string_view folder, uint32_t uid);

}  // namespace tarvion
