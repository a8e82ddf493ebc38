// The CardDAV and CalDAV transport: one WebDAV request (PROPFIND, REPORT) at a time over
// the shared HTTP client, with Basic authentication, a Depth header and an XML body.
// Nothing is cached or kept; each request has its own client, TLS configuration and
// connection, so requests may run side by side without locks.
//
// Every target, redirects included, passes check_dav_url (dav_address.hpp). Redirects are
// followed by the shared client, at most three, and the
// Authorization header stays behind as soon as a hop leaves the origin it was given for.
// A reply is held whole, at most 10 MiB, and read as UTF-8 with malformed bytes replaced.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "tls/tls_config.hpp"

namespace tarvion {

// The error texts of a request (all CoreError Other, shown unchanged). An error status is a
// row of the table of error kinds (its id tells a 401, a 507 or a reply over 10 MiB apart),
// the request and the start of the server's answer quoted after it.
inline constexpr std::string_view kDavUnreachable = error_kind_lead(ErrorId::DavUnreachable);
inline constexpr std::string_view kDavTooManyRedirects = "príliš veľa presmerovaní";
inline constexpr std::string_view kDavRedirectRefused = "presmerovanie na nepovolenú adresu";
// A 401 from another origin the request was redirected to (the password stayed behind);
// followed by that origin.
inline constexpr std::string_view kDavLoginElsewhere = error_kind_lead(ErrorId::DavLoginElsewhere);
// How much of an error status's body the error text quotes (characters).
inline constexpr size_t kDavReasonChars = 160;

// The settings of the client behind every DAV request.
struct DavAgent {
  TlsConfig tls;  // shared_tls_client_config: built once per process, rebuilt when the trust store changes
  std::string user_agent = "Tarvion/0.2 DAV";
  std::chrono::milliseconds connect_timeout{30'000};
  // A request ends when no byte moved for this long, however long it has flowed before:
  // a calendar over a slow link that keeps flowing is read to its end.
  std::chrono::seconds stall_timeout{30};
  // No bound on the whole exchange: a transfer that keeps moving is never cut for its length
  // (the client wants a value; a year is none in effect).
  std::chrono::milliseconds timeout{std::chrono::hours(24 * 365)};
  int max_redirects = 3;
  size_t reply_limit = size_t{10} << 20;  // 10,485,760 bytes
};

Result<DavAgent> dav_agent();

// "Basic " + Base64 of "user:password" (UTF-8).
std::string basic_auth_header(std::string_view user, std::string_view password);

// Sends `method` to `url` with the headers Authorization, Depth and Content-Type
// ("application/xml; charset=utf-8") and the body; gives the reply body of a status below
// 400, or the error:
//   401: the kind DavUnauthorized, or kDavLoginElsewhere when a redirect left the origin first;
//   other statuses from 400: "DAV {status} {method} {url}: {first 160 characters of the body}";
//   transport failures and time-outs: kDavUnreachable + the row of a name not found, a port
//   refused, a network out of reach or a broken connection with libcurl's words quoted
//   (the client's text alone for other failures); a reply broken off after its status:
//   the row of a broken connection;
//   a refused redirect target: that target's refusal by check_dav_url;
//   a body over 10 MiB: the kind DavTooLong; a good reply whose body did not arrive in
//   time: kDavReplyUnreadable + the client's text.
Result<std::string> dav_request(std::string_view method, std::string_view url, std::string_view authorization,
                                std::string_view depth, std::string_view body);

// A reply read as it arrives, for one that may be far longer than a reply is ever held: its
// body goes to `sink` piece by piece (false from the sink stops the transfer) and is not
// kept. Up to 1 GiB, with the limits of time of every request; the errors of dav_request
// otherwise.
inline constexpr size_t kDavStreamLimit = size_t{1} << 30;
Status dav_stream_request(std::string_view method, std::string_view url, std::string_view authorization,
                          std::string_view depth, std::string_view body,
                          const std::function<bool(std::string_view piece)>& sink);

}  // namespace tarvion
