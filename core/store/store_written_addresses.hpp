// Addresses the user has written to (table `pisane_adresy`, created on demand): the
// recipients of mail sent from here ("tarvion") and those found in a Sent folder
// ("odoslane"). With the contacts they make the senders the spam pass trusts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "store/store.hpp"

namespace tarvion {

// Each address trimmed and lower-cased; one without "@" or of 255 bytes or more is
// skipped. A new address keeps `zdroj` for good; a known one only gets a new time. All or
// nothing.
Status remember_written_addresses(const Store& store, std::span<const std::string> addresses,
                                  std::string_view zdroj);
// Whether the trimmed, lower-cased address is a written-to one or a contact's (whose
// stored address is compared ASCII-lower-cased). Never fails: any error counts as false.
bool is_known_sender(const Store& store, std::string_view address);
// Every written-to address and every contact's address, as stored (what could not be read
// is left out).
std::vector<std::string> known_sender_addresses(const Store& store);

}  // namespace tarvion
