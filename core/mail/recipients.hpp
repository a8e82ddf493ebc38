// The recipients named in a header block, for learning the addresses the user writes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// Every address of the To and Cc fields (names without regard to case), group members
// included, as written (not lower-cased), in field order.
std::vector<std::string> recipient_addresses(std::string_view header_block);

}  // namespace tarvion
