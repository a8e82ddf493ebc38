// A URL read the way the browser engines read it: the basic URL parser of the WHATWG URL
// Standard, for an absolute URL without a base. A link's trust is decided on the host the
// engine will connect to, so every judge of a URL in received mail (the cleaner, the spam
// score, the link checks) reads it here and only here: tabs and line breaks anywhere are
// dropped, a backslash is a slash in the special schemes (http, https, ws, wss, ftp, file),
// the user part ends at the last "@" of the authority and the authority at the first "/",
// "\", "?" or "#" (so "https://zly.ru\@banka.sk/" goes to zly.ru), hosts pass UTS #46
// (ICU) into their ASCII form, and numbers in any of the IPv4 forms are addresses.
// The same cases run against the engines' own parser in the front end's tests
// (core/base/tests/data/web_url_cases.json).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

struct WebUrl {
  std::string scheme;  // lower case, without ":"
  std::string username;  // percent-encoded, as serialised
  std::string password;
  // The serialised host: a domain in lower-case ASCII (xn-- labels for international
  // names), an IPv4 address in dotted decimal, an IPv6 address in brackets, or a
  // non-special scheme's host percent-encoded as written. None without an authority.
  std::optional<std::string> host;
  std::optional<uint16_t> port;  // none for no port and for the scheme's default port
  std::string path;  // serialised: "/a/b", or the whole opaque path ("x@y.sk" of mailto:)
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"
};

// Nothing for text that does not parse as an absolute URL (a relative reference among it).
std::optional<WebUrl> read_web_url(std::string_view input);

// The URL as the engine writes it back (its href).
std::string web_url_href(const WebUrl& url);

// The scheme of an absolute reference, lower case; nothing for a relative one (no scheme
// before the first ":", after the engine's trimming). Says nothing about the rest parsing.
std::optional<std::string> web_url_scheme(std::string_view input);

bool is_special_scheme(std::string_view scheme);

// A domain as the DNS and the results of a mail server name it: lower-case ASCII, its
// non-ASCII labels as A-labels (UTS #46); nothing when it is no valid name or an xn-- label
// does not decode.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// An ASCII host's name for people: its xn-- labels decoded (UTS #46); unchanged when it
// does not decode.
std::string host_unicode(std::string_view ascii_host);

}  // namespace tarvion
