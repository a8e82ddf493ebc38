// The one HTTP client of the program's own traffic (companion platform, DAV, model
// runtime, sync server, updater). Each call is one exchange on a fresh libcurl handle,
// closed when it returns; nothing survives between calls.
//
// Redirects are followed here, not by libcurl, so that every hop is judged the same way:
// its target must pass the caller's address rule (the first target too), the whole
// exchange shares one deadline, and the credential header "Authorization" is dropped as
// soon as a hop leaves the origin it was given for (or on every redirect, if asked).
// 303, and 301/302 after a POST, continue as GET without the body, as browsers do.
//
// Replies are bounded: a body longer than `reply_limit` is a failure (or, with
// `cut_at_limit`, is cut there). With `on_body` the final reply's body is handed over in
// pieces instead of being kept; redirect bodies are never handed over, and the body of an
// error status (400 and above) is kept, bounded, so the caller can read its reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_kind.hpp"
#include "tls/tls_config.hpp"

namespace tarvion::http {

struct Header {
  std::string name;
  std::string value;
};

// Whether a URL may be requested; called with every target, the first one included.
using AddressRule = std::function<bool(std::string_view url)>;
// One piece of the final reply's body; false stops the transfer (FailureKind::Aborted).
using BodySink = std::function<bool(std::string_view piece)>;

enum class AuthOnRedirect {
  DropAcrossOrigins,  // kept while scheme, host and port stay the same
  DropAlways,         // never sent after the first hop
};

inline constexpr size_t kDefaultReplyLimit = size_t{64} << 20;
// What is kept of an error status's body while streaming.
inline constexpr size_t kErrorBodyLimit = size_t{64} << 10;

struct Request {
  std::string method = "GET";  // any method token: GET, POST, PUT, DELETE, PROPFIND, REPORT…
  std::string url;             // absolute http or https URL, already encoded
  std::vector<Header> headers;
  std::optional<std::string> body;  // sent as given; the caller sets its Content-Type
  // Required for https targets; must outlive the call. Plain http needs none.
  const TlsConfig* tls = nullptr;
  AddressRule allowed;  // empty: any http or https target
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds timeout{20'000};  // the whole exchange, across every hop
  // With a non-zero value, a transfer that moves no byte for this long fails.
  std::chrono::seconds stall_timeout{0};
  size_t reply_limit = kDefaultReplyLimit;
  bool cut_at_limit = false;
  int max_redirects = 5;
  AuthOnRedirect auth_on_redirect = AuthOnRedirect::DropAcrossOrigins;
  BodySink on_body;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the final reply, in order
  std::string body;             // empty when streamed to on_body (error statuses excepted)
  std::string url;              // the final target
};

enum class FailureKind {
  Transport,         // DNS, connect, TLS, reset: libcurl's description
  TimedOut,          // the deadline or the stall time-out
  TooLong,           // the body went past reply_limit
  Refused,           // a target failed the address rule, or https without a configuration
  TooManyRedirects,  // more than max_redirects
  Aborted,           // on_body said stop
};

struct Failure {
  FailureKind kind = FailureKind::Transport;
  std::string description;  // English, libcurl's wording where it has one
  long status = 0;          // the status line's code when it arrived before the failure
  int curl_code = 0;        // Transport: libcurl's result code
};

std::expected<Response, Failure> send(Request request);

// The row of the table of error kinds the failure is.
ErrorId failure_id(const Failure& f);
// The failure's words for the user: its row in Slovak, a time-out alone (libcurl's English
// adds nothing to it), every other failure with libcurl's description quoted after it.
std::string failure_words(const Failure& f);

// "scheme://host:port" in lower case with the scheme's default port filled in; empty for
// a URL libcurl cannot read.
std::string origin_of(std::string_view url);
// The host libcurl connects to, in lower case, an IPv6 literal without brackets; empty
// for a URL libcurl cannot read.
std::string host_of(std::string_view url);

bool is_redirect_status(long status);

// A good reply's status line came and its body ran out of time: an answer that did not come
// whole, not a server out of reach.
bool body_stalled(const Failure& f);

// The rule for addresses that carry the program's own credentials (companion platform,
// sync server): https anywhere, plain http only to "localhost", "127.0.0.1" or "[::1]"
// (alone, or followed by a port or a path).
bool https_or_loopback(std::string_view url);

// The first header of that name (ASCII case-insensitive), or null.
const Header* find_header(std::span<const Header> headers, std::string_view name);

// A header value that can go out as it is: no control character (CR and LF above all, which
// would end the header and start another).
bool header_value_safe(std::string_view value);

}  // namespace tarvion::http
