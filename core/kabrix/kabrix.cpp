#include "kabrix/kabrix.hpp"

#include <chrono>

#include "http/http_client.hpp"
#include "kabrix/kabrix_path.hpp"
#include "tls/tls_config.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "vault/vault.hpp"

namespace tarvion {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{30'000};
constexpr size_t kReasonChars = 200;

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// What a URL parser does to the characters a request line cannot carry as they are:
// control characters, blanks, quotes, angle brackets and every non-ASCII byte become %XX;
// the path also encodes "`", "{" and "}", the query the apostrophe. Everything else,
// "%" included, is left for the platform to read as sent.
std::string encode_request_target(std::string_view target) {
  bool query = false;
  return percent_encode_bytes(target, [&query](unsigned char c) {
    if (c == '?') query = true;
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
           (query ? c == '\'' : (c == '`' || c == '{' || c == '}'));
  });
}

// Every object of a body, nested ones included, goes out with its keys in byte order.
json::Value sorted_members(const json::Value& v) {
  if (v.is_array()) {
    json::Value out = json::Value::array();
    for (const auto& item : v) out.push_back(sorted_members(item));
    return out;
  }
  if (!v.is_object()) return v;
  std::map<std::string, const json::Value*> order;
  for (auto it = v.begin(); it != v.end(); ++it) order[it.key()] = &it.value();
  json::Value out = json::Value::object();
  for (const auto& [key, value] : order) out[key] = sorted_members(*value);
  return out;
}

}  // namespace

bool kabrix_token_usable(std::string_view token) { return !token.empty() && http::header_value_safe(token); }

Result<std::string> check_kabrix_url(std::string_view text) {
  auto base = without_trailing_slashes(trim_white(text));
  if (!http::https_or_loopback(base)) return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixBadUrl));
  return std::string(base);
}

std::string ws_query(const std::vector<int64_t>& firm_ids) {
  if (firm_ids.empty()) return {};
  std::string out = "&ws=";
  for (size_t i = 0; i < firm_ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(firm_ids[i]);
  }
  return out;
}

Status forget_kabrix_token(std::string_view base) {
  return vault_remove("kabrix:" + std::string(without_trailing_slashes(trim_white(base))));
}

CoreError kabrix_http_error(const KabrixFailure& failure) {
  if (failure.transport) return kinded_error(CoreErrorKind::Other, ErrorId::KabrixUnreachable, failure.description);
  std::string_view raw = utf8_valid(failure.body) ? std::string_view(failure.body) : std::string_view();
  std::string reason(raw);
  if (auto parsed = json::parse_value(raw); parsed && parsed->is_object()) {
    auto it = parsed->find("statusMessage");
    if (it == parsed->end()) it = parsed->find("message");
    if (it != parsed->end() && it->is_string()) reason = it->get<std::string>();
  }
  return filled_error(CoreErrorKind::Other, ErrorId::KabrixStatus, {std::to_string(failure.status)},
                      utf8_prefix(reason, kReasonChars));
}

CoreError kabrix_reply_error(const json::Error& e) {
  return {CoreErrorKind::Other,
          error_kind_explained(ErrorId::KabrixReplyUnreadable, json::error_text(e)),
          0,
          false,
          ErrorId::KabrixReplyUnreadable,
          {}};
}

Result<KabrixReply> kabrix_request(KabrixMethod method, std::string_view base_text, std::string_view path,
                                   const KabrixOptions& options) {
  auto base = check_kabrix_url(base_text);
  if (!base) return fail(std::move(base.error()));

  std::optional<std::string> token;
  if (options.bearer != KabrixBearer::None) {
    auto stored = vault_get("kabrix:" + *base);
    if (!stored) {
      auto id = options.bearer == KabrixBearer::LongText ? ErrorId::KabrixNotPaired : ErrorId::KabrixNotPairedShort;
      return fail(filled_error(CoreErrorKind::Other, id));
    }
    if (!kabrix_token_usable(*stored)) return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixBrokenToken));
    token = std::move(*stored);
  }

  std::optional<std::string> body;
  if (method == KabrixMethod::Post) {
    json::Value object = json::Value::object();
    for (const auto& [key, value] : options.body.value_or(KabrixBody{})) object[key] = sorted_members(value);
    body = object.dump(-1, ' ', false, json::Value::error_handler_t::replace);
  }

  http::Request rq;
  rq.method = method == KabrixMethod::Get ? "GET" : method == KabrixMethod::Post ? "POST" : "DELETE";
  rq.url = *base + encode_request_target(path);
  if (token) rq.headers.push_back({"Authorization", "Bearer " + *token});
  if (body) {
    rq.headers.push_back({"Content-Type", "application/json"});
    rq.body = std::move(body);
  }
  // Built even for a loopback http base: a redirect may lead on to https.
  auto tls = strict_pq_client_config();
  if (!tls) return fail(kinded_error(CoreErrorKind::Other, ErrorId::KabrixUnreachable, tls.error().text));
  rq.tls = &*tls;
  rq.allowed = [extra = options.allowed](std::string_view url) {
    return http::https_or_loopback(url) && (!extra || extra(url));
  };
  rq.user_agent = std::string(kKabrixUserAgent);
  rq.connect_timeout = kConnectTimeout;
  rq.timeout = options.timeout;
  rq.reply_limit = options.reply_limit;
  rq.cut_at_limit = options.cut_at_limit;
  rq.max_redirects = options.follow_redirects ? kKabrixMaxRedirects : 0;
  // The platform's token is for the paired address alone: no redirect carries it, even
  // one that stays on the same host.
  rq.auth_on_redirect = http::AuthOnRedirect::DropAlways;

  auto reply = http::send(std::move(rq));
  if (!reply) {
    const auto& f = reply.error();
    if (f.kind == http::FailureKind::TooManyRedirects && !options.follow_redirects)
      return fail(filled_error(CoreErrorKind::Other, ErrorId::KabrixPairingMoved));
    // The status line came, the body did not: an error status keeps its number, and a
    // good reply that ran out of time counts as unreadable.
    if (f.status >= 400) return fail(kabrix_http_error({.status = f.status}));
    if (http::body_stalled(f))
      return fail(kinded_error(CoreErrorKind::Other, ErrorId::KabrixReplyCut, http::failure_words(f)));
    return fail(kabrix_http_error({.transport = true, .description = http::failure_words(f)}));
  }
  if (reply->status >= 400)
    return fail(kabrix_http_error({.status = reply->status, .body = std::move(reply->body)}));
  return KabrixReply{reply->status, std::move(reply->body)};
}

}  // namespace tarvion
