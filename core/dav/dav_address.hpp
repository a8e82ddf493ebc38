// Where a DAV request may go. The password travels in every request (Basic
// authentication), so the rule is about where it may be read: https anywhere, plain http
// only to this machine's loopback ("localhost", "::1", 127.x.x.x written in plain
// decimal). A dotted address with leading zeros is not loopback: resolvers read
// "0127.0.0.1" as octal, a public address. The rule judges the host twice, as the refusal
// text names it and as libcurl will connect to it, and both must agree.
//
// The same rule is applied to every redirect target, and hrefs from replies are joined
// onto the origin that was asked; a URL's user and password parts never reach an error text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion {

// True for the loopback hosts only (lower-case host, IPv6 without brackets).
bool is_local_dav_host(std::string_view host);

// The host of a URL that starts with "http://" as the refusal text names it: after the
// last "@" of the authority, without the port (or the brackets of an IPv6 literal), in
// ASCII lower case.
std::string plain_http_host(std::string_view url);

// Checks a URL for a DAV request. Gives the URL to request (trimmed of white space, its
// scheme in lower case), or the refusal:
//   "neplatná adresa DAV servera: {}" for anything but https and http;
//   "DAV server {} je cez nešifrované http — heslo by išlo po sieti čitateľne. Použi https://"
//   for plain http to a host that is not loopback.
Result<std::string> check_dav_url(std::string_view url);

// The URL without the user and password parts of its authority (with or without a scheme).
std::string without_userinfo(std::string_view url);

// The user and password parts of a URL's authority, percent-decoded: "https://jana:ta%40j@h/"
// gives "jana" and "ta@j"; nothing when the authority has none.
struct UserInfo {
  std::string user;
  std::optional<std::string> password;
};
std::optional<UserInfo> userinfo_of(std::string_view url);

// An href from a reply made absolute: resolved as a URL reference against the address
// that answered it (libcurl's reading); left as it is when that cannot be done.
std::string resolve_href(std::string_view base, std::string_view href);

// Scheme, host and port agree (see http::origin_of); false when either cannot be read.
bool same_dav_origin(std::string_view a, std::string_view b);

// Whether discovery may send the password, given for the address `given`, on to an href
// at `target`: the same origin, or https to a host name of the same organisation
// (registrable domain) as the given host name, as providers hand out per-user hosts
// (caldav.icloud.com answers with a home on p42-caldav.icloud.com). Address literals and
// one-label names share no organisation with anything.
bool password_may_follow(std::string_view given, std::string_view target);

}  // namespace tarvion
