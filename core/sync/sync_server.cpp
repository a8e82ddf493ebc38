#include "sync/sync_server.hpp"

#include <chrono>

#include "base/json_read.hpp"
#include "base/json_write.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "http/http_client.hpp"
#include "tls/tls_config.hpp"

namespace tarvion {
namespace {

constexpr std::string_view kUserAgent = "Tarvion/0.2";
constexpr size_t kBodyChars = 160;

// The final status, and the body when it could be read.
struct Reply {
  long status = 0;
  std::optional<std::string> body;
  std::string unread;  // why the body of a good status could not be read
};

Result<Reply> exchange(std::string method, const SyncConfig& config, std::string_view token,
                       std::optional<std::string> body) {
  auto url = sync_profile_url(config.url);
  if (!url) return fail(std::move(url.error()));
  // Built even for a loopback http base: a redirect may lead on to https.
  auto tls = strict_pq_client_config();
  if (!tls) return fail(kinded_error(CoreErrorKind::Other, ErrorId::SyncUnreachable, tls.error().text));

  http::Request rq;
  rq.method = std::move(method);
  rq.url = std::move(*url);
  rq.headers.push_back({"Authorization", "Bearer " + std::string(token)});
  rq.headers.push_back({"X-Tarvion-Email", config.email});
  if (body) {
    rq.headers.push_back({"Content-Type", "application/json"});
    rq.body = std::move(body);
  }
  rq.tls = &*tls;
  rq.allowed = [](std::string_view target) { return http::https_or_loopback(target); };
  rq.user_agent = std::string(kUserAgent);
  rq.connect_timeout = std::chrono::milliseconds(30'000);
  rq.timeout = std::chrono::milliseconds(20'000);
  rq.max_redirects = 5;
  rq.auth_on_redirect = http::AuthOnRedirect::DropAcrossOrigins;

  auto reply = http::send(std::move(rq));
  if (reply) return Reply{reply->status, std::move(reply->body), {}};
  const auto& f = reply.error();
  // The status line came and the body did not: an error status keeps its number, and a
  // good one that ran out of time has an unreadable body.
  if (f.status >= 400) return Reply{f.status, std::nullopt, {}};
  if (http::body_stalled(f)) return Reply{f.status, std::nullopt, f.description};
  return fail(kinded_error(CoreErrorKind::Other, ErrorId::SyncUnreachable, f.description));
}

CoreError status_error(const Reply& r) {
  std::string_view body = r.body && utf8_valid(*r.body) ? std::string_view(*r.body) : std::string_view();
  // A JSON body's message is what the server meant to say; any other body is quoted as it
  // came, with its markup read over.
  std::string words(body);
  if (auto parsed = json::parse_value(body); parsed && parsed->is_object()) {
    for (const char* key : {"message", "error"})
      if (auto it = parsed->find(key); it != parsed->end() && it->is_string()) {
        words = it->get<std::string>();
        break;
      }
  }
  return filled_error(CoreErrorKind::Other, ErrorId::SyncStatus, {std::to_string(r.status)},
                      utf8_prefix(words, kBodyChars));
}

}  // namespace

Result<std::string> sync_profile_url(std::string_view base) {
  base = trim_white(base);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (!http::https_or_loopback(base) || base.size() <= std::string_view("https://").size())
    return fail(filled_error(CoreErrorKind::Other, ErrorId::SyncBadUrl));
  return std::string(base) + "/v1/profile";
}

Result<std::optional<Remote>> profile_fetch(const SyncConfig& config, std::string_view token) {
  auto r = exchange("GET", config, token, std::nullopt);
  if (!r) return fail(std::move(r.error()));
  if (r->status == 401) return fail(filled_error(CoreErrorKind::Other, ErrorId::MasterPasswordRefused));
  if (r->status == 404) return std::optional<Remote>();
  if (r->status >= 400) return fail(status_error(*r));
  if (!r->body) return fail(kinded_error(CoreErrorKind::Other, ErrorId::SyncReplyCut, r->unread));
  auto remote = json::from_text<Remote>(*r->body);
  if (!remote) return fail(json::reply_read_error(remote.error()));
  return std::optional<Remote>(std::move(*remote));
}

Status profile_push(const SyncConfig& config, std::string_view token, std::string_view updated_at,
                    std::string_view blob) {
  // The members in ascending order of their keys.
  std::string body = "{\"blob\":";
  json::write_string(body, blob);
  body += ",\"device\":";
  json::write_string(body, config.device);
  body += ",\"updated_at\":";
  json::write_string(body, updated_at);
  body += '}';
  auto r = exchange("PUT", config, token, std::move(body));
  if (!r) return fail(std::move(r.error()));
  if (r->status == 409) return fail(filled_error(CoreErrorKind::Other, ErrorId::NewerProfile));
  if (r->status >= 400) return fail(status_error(*r));
  return {};
}

Status profile_remove(const SyncConfig& config, std::string_view token) {
  auto r = exchange("DELETE", config, token, std::nullopt);
  if (!r) return fail(std::move(r.error()));
  if (r->status == 401) return fail(filled_error(CoreErrorKind::Other, ErrorId::MasterPasswordRefused));
  if (r->status >= 400 && r->status != 404) return fail(status_error(*r));
  return {};
}

}  // namespace tarvion
