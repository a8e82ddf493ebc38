// What a command's text arguments can be, checked by the dispatch before a command reads
// them: every text inside an argument (in lists, maps and records too, keys included) is
// held to the bound of the argument's key.
//
//   identifiers (accountId, folder, target, id, messageId, dates …)  1 KiB, no control character
//   an address (email)                                               320 bytes, none
//   a search (q), a password, a pairing code                          1 KiB, none
//   an address of a server or collection (url, href), a path (cesta)  8 KiB, none
//   records typed into a form (input, filter, kontakt, uprava)        4 KiB each text, none
//   anything else (message bodies, the profile, AI texts)             64 MiB, no NUL
//
// A control character in a name never does what the user meant: a server may cut a folder
// name at its NUL and act on another folder, and a line break would end an IMAP command.
// The refusal names the command and the argument, never the value, so an oversized value
// is never echoed back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json_read.hpp"

namespace tarvion::app {

// The Slovak reason the first argument of `args` (an object) that its bound refuses is
// refused ("argument „folder“ príkazu „sync_folder“ obsahuje riadiaci znak"), or nullopt
// when all of them pass.
std::optional<std::string> argument_refusal(std::string_view command, const json::Value& args);

}  // namespace tarvion::app
