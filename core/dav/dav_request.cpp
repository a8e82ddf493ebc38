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
      return refused ? *refused : other_error(std::string(kDavUnreachable) + std::string(kDavRedirectRefused));
    case http::FailureKind::TooManyRedirects:
      return other_error(std::string(kDavUnreachable) + std::string(kDavTooManyRedirects));
    case http::FailureKind::TooLong:
      return kinded_error(CoreErrorKind::Other, ErrorId::DavTooLong);
    case http::FailureKind::TimedOut:
      if (f.status >= 200 && !http::is_redirect_status(f.status)) break;
      return {CoreErrorKind::Other, std::string(kDavUnreachable) + http::failure_words(f), 0, false, ErrorId::TimedOut};
    default:
      break;
  }
  // The status line of a good reply came and its body did not: the body is unreadable.
  if (f.status >= 200 && !http::is_redirect_status(f.status))
    return other_error(std::string(kDavReplyUnreadable) + http::failure_words(f));
  const std::string words = http::failure_words(f);
  if (ErrorId id = transport_kind(words); f.kind == http::FailureKind::Transport && id != ErrorId::None)
    return {CoreErrorKind::Other, std::string(kDavUnreachable) + error_kind_text(id, words), 0, false, id, words};
  return other_error(std::string(kDavUnreachable) + words);
}

}  // namespace

Result<DavAgent> dav_agent() {
  auto tls = shared_tls_client_config();
  if (!tls) return fail(other_error(std::string(kDavUnreachable) + tls.error().text));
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

Result<std::string> dav_request(std::string_view method, std::string_view url, std::string_view authorization,
                                std::string_view depth, std::string_view body) {
  auto target = check_dav_url(url);
  if (!target) return fail(std::move(target.error()));
  auto agent = dav_agent();
  if (!agent) return fail(std::move(agent.error()));

  http::Request rq;
  rq.method = std::string(method);
  rq.url = std::move(*target);
  const std::string rq_url = rq.url;
  rq.headers = {{"Authorization", std::string(authorization)},
                {"Depth", std::string(depth)},
                {"Content-Type", "application/xml; charset=utf-8"}};
  rq.body = std::string(body);
  rq.tls = &agent->tls;
  // Every hop is judged like the first; the first refusal's own text is the one shown.
  std::optional<CoreError> refused;
  rq.allowed = [&refused](std::string_view hop) {
    auto checked = check_dav_url(hop);
    if (!checked && !refused) refused = checked.error();
    return checked.has_value();
  };
  rq.user_agent = agent->user_agent;
  rq.connect_timeout = agent->connect_timeout;
  rq.timeout = agent->timeout;
  rq.max_redirects = agent->max_redirects;
  rq.reply_limit = agent->reply_limit;
  rq.auth_on_redirect = http::AuthOnRedirect::DropAcrossOrigins;

  auto reply = http::send(std::move(rq));
  if (!reply) return fail(failure_error(reply.error(), method, url, refused));
  if (reply->status == 401 && !same_dav_origin(rq_url, reply->url))
    return fail(other_error(std::string(kDavLoginElsewhere) + http::origin_of(reply->url)));
  if (reply->status >= 400) return fail(status_error(reply->status, method, url, reply->body));
  return utf8_lossy(reply->body);
}

}  // namespace tarvion
