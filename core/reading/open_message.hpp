// Opening one message: always the whole source from the server, marking it seen there;
// the cleaned body cached for local search, the cached header marked seen, and the
// spam verdict with the user's threshold. A cache that cannot be written (a full disk)
// does not fail the reading: the message comes with its cache_notice.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/sprava.hpp"
#include "base/core_error.hpp"
#include "mail/mail_server.hpp"
#include "reading/known_senders.hpp"
#include "store/store.hpp"

namespace tarvion {

// What opening a message may be given in place of its own parts (tests count the work).
struct ReadSeams {
  // In place of sanitize_html.
  std::function<std::string(std::string_view)> clean;
};

// The cleaned HTML and the verdict's content signals are kept beside the body row with the
// digest of the message as received (reading_digest.hpp); a message that comes again
// with the same digest, in this run or a later one, is answered from them without cleaning.
// `allowed` are the senders whose images the user allows (the front end keeps that list): with
// the contacts, the addresses written to and the accounts they are the addresses a sender
// that only looks like one of them is warned of. Their skeletons are kept in `known_cache`
// (the process's one; without it they are made for this opening alone).
Result<MessageDetail> open_message(const Store& store, MailServer& server, std::string_view account_id,
                                   std::string_view folder, uint32_t uid, const ReadSeams& seams = {},
                                   std::span<const std::string> allowed = {}, KnownSendersCache* known_cache = nullptr);

}  // namespace tarvion
