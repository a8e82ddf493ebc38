// The host of an address as the program compares and names it: the runtime's address in
// the AI settings and its error texts, the links of a message in the spam score and the
// AI answer's link list.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Trimmed; after "://", before the first "/", "?" or "#", after the last "@"; inside
// IPv6 brackets, else before the first ":"; without trailing dots, lower-cased, without
// leading "www." (repeatedly). Possibly empty; never fails.
std::string url_host(std::string_view url);

// True only for the host "localhost" and the literal loopback addresses (127.0.0.0/8,
// ::1). A name that merely looks like one ("127.evil.example", "app.localhost") is not:
// what it resolves to is not ours to trust.
bool url_on_this_device(std::string_view url);

}  // namespace tarvion
