// UID sets as the server reads them: sorted, each UID once, consecutive UIDs written as
// one range ("1:3,7,9:12"), and cut into pieces so that no command line that carries one
// grows beyond what servers accept. A set only names messages, so order and repeats of
// the caller's list do not matter on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// Servers refuse command lines beyond 64 KiB (Dovecot does); a piece stays well below.
inline constexpr std::size_t kMaxUidRangeChars = 32 * 1024;

// The pieces of the set, in ascending UID order, each at most max_chars long; none for an
// empty list. max_chars must hold the longest single range ("4294967294:4294967295").
std::vector<std::string> uid_ranges(std::span<const uint32_t> uids, std::size_t max_chars = kMaxUidRangeChars);

// Whether every UID a server's set names ("12", "3,5:9", either end of a range first) is
// one of `asked`; a set that does not read as one is not.
bool uid_set_within(std::string_view set, const std::set<uint32_t>& asked);

// The sequence set "1:N" of the first `count` messages ("1:1" for one); empty for 0.
std::string first_messages_set(uint32_t count);

}  // namespace tarvion
