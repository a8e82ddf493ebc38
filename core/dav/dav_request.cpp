#include "dav/dav_request.hpp"

#include <optional>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "dav/dav_address.hpp"
#include "http/http_client.hpp"

namespace tarvion {
namespace {

// The row of an error status: what the status means and what to do.
ErrorId status_kind(long status) {
  switch (status) {
    case 401: return ErrorId::DavUnauthorized;
    case 403: return ErrorId::DavForbidden;
    case 404: return ErrorId::DavNotFound;
    case 507: return ErrorId::DavFull;
    default: return status >= 500 ? ErrorId::DavServerFault : ErrorId::DavStatus;
  }
}

// The status in Slovak, then the request and the start of the server's own answer in
// quotes (what a question to support needs); a 401 needs none of it.
CoreError status_error(long status, std::string_view method, std::string_view url, std::string_view body) {
  ErrorId id = status_kind(status);
  if (id == ErrorId::DavUnauthorized) return kinded_error(CoreErrorKind::Other, id);
  std::string reason = utf8_lossy(body);
  std::string outside = std::to_string(status) + " " + std::string(method) + " " + without_userinfo(url);
  if (!reason.empty()) outside += ": " + std::string(utf8_prefix(reason, kDavReasonChars));
  return kinded_error(CoreErrorKind::Other, id, outside);
}

// The row of a transport failure, read from libcurl's words (which name the system's
// error where there is one): a name not found, a port where nothing listens, a network
// out of reach, a connection broken off. None: shown as libcurl says it.
ErrorId transport_kind(std::string_view words) {
  struct Sign {
    std::string_view words;
    ErrorId id;
  };
  static constexpr Sign kSigns[] = {
      {"Could not resolve host", ErrorId::Unresolvable}, {"Couldn't resolve host", ErrorId::Unresolvable},
      {"Network is unreachable", ErrorId::Unreachable},  {"No route to host", ErrorId::Unreachable},
      {"Connection refused", ErrorId::Refused},          {"Couldn't connect to server", ErrorId::Refused},
      {"Connection reset", ErrorId::Dropped},            {"Empty reply from server", ErrorId::Dropped},
      {"Recv failure", ErrorId::Dropped},                {"Send failure", ErrorId::Dropped},
  };
  for (const Sign& s : kSigns)
    if (words.find(s.words) != std::string_view::npos) return s.id;
  return ErrorId::None;
}

CoreError failure_error(const http::Failure& f, std::string_view method, std::string_view url,
                        const std::optional<CoreError>& refused) {
  // An error status whose body could not be read counts as one with an empty body.
  if (f.status >= 400) return status_error(f.status, method, url, {});
  switch (f.kind) {
    case http::FailureKind::Refused:
      return refused ? *refused : filled_error(CoreErrorKind::Other, ErrorId::DavUnreachable, {kDavRedirectRefused});
    case http::FailureKind::TooManyRedirects:
      return filled_error(CoreErrorKind::Other, ErrorId::DavUnreachable, {kDavTooManyRedirects});
    case http::FailureKind::TooLong:
      return kinded_error(CoreErrorKind::Other, ErrorId::DavTooLong);
    case http::FailureKind::TimedOut:
      if (f.status >= 200 && !http::is_redirect_status(f.status)) break;
      return {CoreErrorKind::Other, std::string(kDavUnreachable) + http::failure_words(f), 0, false, ErrorId::TimedOut};
    default:
      break;
  }
  // The status line of a good reply came and its body did not: a connection broken on the
  // way is said as such, any other failure as a body that could not be read.
  if (f.status >= 200 && !http::is_redirect_status(f.status)) {
    if (http::failure_id(f) == ErrorId::Dropped)
      return kinded_error(CoreErrorKind::Other, ErrorId::Dropped, f.description);
    return filled_error(CoreErrorKind::Other, ErrorId::DavReplyText, {http::failure_words(f)});
  }
  // The row's sentence once, libcurl's own words in its quote.
  if (ErrorId id = transport_kind(f.description); f.kind == http::FailureKind::Transport && id != ErrorId::None)
    return {CoreErrorKind::Other, std::string(kDavUnreachable) + error_kind_text(id, f.description), 0, false, id,
            f.description};
  const std::string words = http::failure_words(f);
  return filled_error(CoreErrorKind::Other, ErrorId::DavUnreachable, {words});
}

}  // namespace

Result<DavAgent> dav_agent() {
  auto tls = shared_tls_client_config();
  if (!tls) return fail(filled_error(CoreErrorKind::Other, ErrorId::DavUnreachable, {tls.error().text}));
  DavAgent agent;
  agent.tls = std::move(*tls);
  return agent;
}

std::string basic_auth_header(std::string_view user, std::string_view password) {
  std::string pair(user);
  pair += ':';
  pair += password;
  return "Basic " + base64_encode(pair);
}

namespace {

// One DAV request to a checked target, its redirect targets checked the same way; the first
// refusal's own text is kept in `refused`.
http::Request dav_http_request(const DavAgent& agent, std::string_view method, std::string target,
                               std::string_view authorization, std::string_view depth, std::string_view body,
                               std::optional<CoreError>& refused) {
  http::Request rq;
  rq.method = std::string(method);
  rq.url = std::move(target);
  rq.headers = {{"Authorization", std::string(authorization)},
                {"Depth", std::string(depth)},
                {"Content-Type", "application/xml; charset=utf-8"}};
  rq.body = std::string(body);
  rq.tls = &agent.tls;
  rq.allowed = [&refused](std::string_view hop) {
    auto checked = check_dav_url(hop);
    if (!checked && !refused) refused = checked.error();
    return checked.has_value();
  };
  rq.user_agent = agent.user_agent;
  rq.connect_timeout = agent.connect_timeout;
  rq.timeout = agent.timeout;
  rq.stall_timeout = agent.stall_timeout;
  rq.max_redirects = agent.max_redirects;
  rq.reply_limit = agent.reply_limit;
  rq.auth_on_redirect = http::AuthOnRedirect::DropAcrossOrigins;
  return rq;
}

// The error of a reply that came: a 401 after leaving the origin, an error status; none below 400.
std::optional<CoreError> reply_error(const http::Response& reply, std::string_view asked, std::string_view method,
                                     std::string_view url) {
  if (reply.status == 401 && !same_dav_origin(asked, reply.url))
    return filled_error(CoreErrorKind::Other, ErrorId::DavLoginElsewhere, {http::origin_of(reply.url)});
  if (reply.status >= 400) return status_error(reply.status, method, url, reply.body);
  return std::nullopt;
}

}  // namespace

namespace {

// Sends one request, `adjust` changing it first; the reply of a status below 400, or the
// errors of dav_request.
Result<http::Response> dav_send(std::string_view method, std::string_view url, std::string_view authorization,
                                std::string_view depth, std::string_view body,
                                const std::function<void(http::Request&)>& adjust) {
  auto target = check_dav_url(url);
  if (!target) return fail(std::move(target.error()));
  auto agent = dav_agent();
  if (!agent) return fail(std::move(agent.error()));
  std::optional<CoreError> refused;
  const std::string asked = *target;
  http::Request rq = dav_http_request(*agent, method, std::move(*target), authorization, depth, body, refused);
  if (adjust) adjust(rq);
  auto reply = http::send(std::move(rq));
  if (!reply) return fail(failure_error(reply.error(), method, url, refused));
  if (auto e = reply_error(*reply, asked, method, url)) return fail(std::move(*e));
  return std::move(*reply);
}

}  // namespace

Result<std::string> dav_request(std::string_view method, std::string_view url, std::string_view authorization,
                                std::string_view depth, std::string_view body) {
  auto reply = dav_send(method, url, authorization, depth, body, {});
  if (!reply) return fail(std::move(reply.error()));
  return utf8_lossy(reply->body);
}

Status dav_stream_request(std::string_view method, std::string_view url, std::string_view authorization,
                          std::string_view depth, std::string_view body,
                          const std::function<bool(std::string_view piece)>& sink) {
  auto reply = dav_send(method, url, authorization, depth, body, [&](http::Request& rq) {
    rq.reply_limit = kDavStreamLimit;
    rq.on_body = sink;
  });
  if (!reply && reply.error().id == ErrorId::DavTooLong)
    return fail(kinded_error(CoreErrorKind::Other, ErrorId::DavStreamTooLong));
  if (!reply) return fail(std::move(reply.error()));
  return {};
}

}  // namespace tarvion
