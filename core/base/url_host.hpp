// The host of an address as the program compares and names it: the runtime's address in
// the AI settings and its error texts, the links of a message in the spam score and the
// AI answer's link list.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// The host as the engines read the URL (web_url.hpp), a text without a host of its own
// read as a typed address; for people: international labels decoded, lower case, IPv6
// without its brackets, without trailing dots and without leading "www." (repeatedly).
// Possibly empty; never fails.
std::string url_host(std::string_view url);

// True only for the host "localhost" and the literal loopback addresses (127.0.0.0/8,
// ::1). A name that merely looks like one ("127.evil.example", "app.localhost") is not:
// what it resolves to is not ours to trust. Nor is text that readers of URLs could take
// apart differently (a backslash, tab or line break in it).
bool url_on_this_device(std::string_view url);

}  // namespace tarvion
