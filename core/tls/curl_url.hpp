// A URL as libcurl reads it. libcurl makes the connections (the HTTP client, DAV, the local
// model runtime), so every rule about where such a connection may go, and the security
// probe of those servers, reads the address here: what is judged is what is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

struct CurlUrlOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 literal without its brackets
  bool ipv6 = false;
  uint16_t port = 0;  // the scheme's default when the URL names none
  bool userinfo = false;  // a user or password part, even an empty one ("https://@host/")
};

// Nothing for text libcurl does not read as a URL with a host. With `bare_is_https`, text
// without a scheme ("dav.example.sk:8443") reads as https.
std::optional<CurlUrlOrigin> curl_url_origin(std::string_view url, bool bare_is_https = false);

// A URL reference (an href of a reply: absolute, "//host/…", "/path", "path", "../path",
// "?query") resolved against a base URL as libcurl resolves it (RFC 3986), the result as
// libcurl writes it; nothing when the base or the result is not a URL libcurl reads.
std::optional<std::string> curl_url_join(std::string_view base, std::string_view reference);

}  // namespace tarvion
