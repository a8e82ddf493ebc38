// Emptying one folder: every message deleted for good, or moved into a trash folder.
//
// The folder is addressed by message numbers, never by listing UIDs. Its EXISTS count at
// SELECT (N) is the answer, and every step that deletes works on "1:N" only: mail that
// arrives while the folder is being emptied has a number above N and stays where it is,
// instead of being deleted without ever having been seen or copied. Only the MOVE, which
// loses nothing, takes "1:*". A server that refuses MOVE gets COPY 1:N, \Deleted on 1:N
// and EXPUNGE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "store/accounts.hpp"
#include "tarvion/imap/client.hpp"

namespace tarvion {

// On an open session: SELECT the folder and empty it, for good when `trash` is none, else
// into that folder. Answers the EXISTS count of the SELECT (0 when the reply has none;
// then nothing but the SELECT is sent). No LOGOUT.
Result<uint32_t> session_empty_folder(imap::ImapSession& s, std::string_view folder,
                                      const std::optional<std::string>& trash);

}  // namespace tarvion
