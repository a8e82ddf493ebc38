/*
 * Sends one request to the Kabrix platform and turns whatever comes back into a reply or a Slovak
 * error text. kabrix_request checks the base address, fetches the token stored under that address
 * if one is wanted, builds the JSON body of a POST and then loops over send_hop, which makes one
 * transfer on a handle of its own. Redirects are followed in that loop, so the address check, the
 * shared deadline and the dropping of the token apply between hops. The base address has to be
 * normalised the same way wherever it serves as the vault key, in check_kabrix_url and in
 * forget_kabrix_token.
 */
#include "tarvion/kabrix.hpp"

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "tarvion/tls_config.hpp"
#include "tarvion/tls_curl.hpp"
#include "tarvion/unicode_text.hpp"
#include "tarvion/utf8.hpp"
#include "tarvion/vault.hpp"

namespace tarvion {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectTimeoutSeconds = 30;
// Shared by all hops: if the first takes 12 s, the next gets the remaining 8 s.
constexpr std::chrono::milliseconds kOverallTimeout{20'000};
constexpr size_t kReasonChars = 200;

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// https anywhere, plain http only to the loopback names (a port or a path may follow).
bool address_allowed(std::string_view url) {
  for (std::string_view loopback : {"http://localhost", "http://127.0.0.1", "http://[::1]"}) {
    if (url.starts_with(loopback)) {
      auto rest = url.substr(loopback.size());
      if (rest.empty() || rest.front() == ':' || rest.front() == '/') return true;
    }
  }
  return url.starts_with("https://");
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct Sink {
  std::string data;
  size_t limit = kKabrixMaxReply;
  bool cut = false;       // keep the first `limit` bytes of a longer reply
  bool too_long = false;  // the reply went past the limit
};

// libcurl calls this for each piece of the body. With a limit of 100 and two pieces of 60 bytes,
// the second would make 120: with cut set its first 40 bytes are kept, otherwise none of it, and
// in both cases too_long tells send_hop why the transfer stopped.
size_t collect(char* ptr, size_t size, size_t n, void* userdata) {
  auto* sink = static_cast<Sink*>(userdata);
  size_t len = size * n;
  if (sink->data.size() + len > sink->limit) {
    if (sink->cut) sink->data.append(ptr, sink->limit - sink->data.size());
    sink->too_long = true;
    return 0;  // makes libcurl stop with a write error
  }
  sink->data.append(ptr, len);
  return len;
}

// One hop of a request: what came back, and where it points to next.
struct Hop {
  CURLcode code = CURLE_OK;
  std::string error;  // libcurl's description of a failure
  long status = 0;
  std::string body;
  std::string location;  // absolute, for a redirect status
};

void add_header(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  // An append returns the head of the list, which is the old pointer once the list is not empty.
  // The old one is therefore released before reset; reset alone would free the very list it is
  // given. On null the old list stays owned and unchanged.
  if (grown) {
    (void)list.release();
    list.reset(grown);
  }
}

// The Result fails only when the transfer could not be prepared. A transfer that itself failed
// comes back as a Hop with its code set, because the caller still needs the status that may have
// arrived before the failure.
Result<Hop> send_hop(KabrixMethod method, const std::string& url, const std::string* bearer,
                     const std::string* body, const KabrixOptions& options, std::chrono::milliseconds left) {
  CurlHandle curl(curl_easy_init());
  if (!curl) return fail(other_error("Kabrix nedostupné: libcurl sa nedá pripraviť"));
  CURL* c = curl.get();
  // The configuration is referenced by libcurl's context callback; it lives until the
  // handle is gone.
  TlsConfig tls;
  if (url.starts_with("https://")) {
    auto strict = strict_pq_client_config();
    if (!strict) return fail(other_error("Kabrix nedostupné: " + strict.error().text));
    tls = std::move(*strict);
    if (auto applied = tls_curl_apply(c, tls); !applied)
      return fail(other_error("Kabrix nedostupné: " + applied.error().text));
  }
  char errbuf[CURL_ERROR_SIZE] = "";
  Sink sink{.limit = options.reply_limit, .cut = options.cut_at_limit};
  HeaderList headers;
  if (bearer) add_header(headers, "Authorization: Bearer " + *bearer);
  if (body) {
    add_header(headers, "Content-Type: application/json");
    add_header(headers, "Expect:");  // no 100-continue round trip for large bodies
  }
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl copies the strings given as options, so this temporary may die at once; the POST body
  // and the header list are not copied and have to stay alive until the transfer ends.
  curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(kKabrixUserAgent).c_str());
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // libcurl reads 0 as no time limit; the caller passes on only a positive remainder.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  switch (method) {
    case KabrixMethod::Get: curl_easy_setopt(c, CURLOPT_HTTPGET, 1L); break;
    case KabrixMethod::Post:
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body ? body->c_str() : "");
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      break;
    case KabrixMethod::Delete: curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
  }

  Hop hop;
  hop.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &hop.status);
  // A cut reply ends in a write error that collect caused on purpose, so it counts as a success.
  if (hop.code == CURLE_WRITE_ERROR && sink.too_long && sink.cut) hop.code = CURLE_OK;
  if (hop.code != CURLE_OK) {
    hop.error = sink.too_long ? "reply longer than " + std::to_string(sink.limit) + " bytes"
                : errbuf[0] ? std::string(errbuf)
                            : std::string(curl_easy_strerror(hop.code));
  }
  char* location = nullptr;
  // With following switched off, libcurl reports here the absolute address it would have gone to.
  // The string belongs to the handle, so it is copied before the handle goes.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) hop.location = location;
  hop.body = std::move(sink.data);
  return hop;
}

// What a URL parser does to the characters a request line cannot carry as they are:
// control characters, blanks, quotes, angle brackets and every non-ASCII byte become %XX;
// the path also encodes "`", "{" and "}", the query the apostrophe. Everything else,
// "%" included, is left for the platform to read as sent.
std::string encode_request_target(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  bool query = false;
  // Unsigned, so that bytes from 0x80 up compare and index as positive numbers: 0xC5 gives
  // kHex[12] and kHex[5], "%C5". As a whole, "/a b?c'd" becomes "/a%20b?c%27d".
  for (unsigned char c : target) {
    if (c == '?') query = true;
    bool encode = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
                  (query ? c == '\'' : (c == '`' || c == '{' || c == '}'));
    if (encode) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

Result<std::string> check_kabrix_url(std::string_view text) {
  // White space goes first, since a trailing blank would hide the slashes before it.
  auto base = without_trailing_slashes(trim_white(text));
  if (!address_allowed(base)) return fail(other_error(std::string(kKabrixBadUrl)));
  return std::string(base);
}

std::string ws_query(const std::vector<int64_t>& firm_ids) {
  // No firms, no parameter at all; 3 and 17 give "&ws=3,17", which has to follow a query already
  // begun.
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
  if (failure.transport) return other_error("Kabrix nedostupné: " + failure.description);
  std::string_view raw = utf8_valid(failure.body) ? std::string_view(failure.body) : std::string_view();
  std::string reason(raw);
  if (auto parsed = json::parse_value(raw); parsed && parsed->is_object()) {
    auto it = parsed->find("statusMessage");
    // statusMessage wins when present, even if it is not a string; then the raw body serves as the
    // reason and message is not looked at.
    if (it == parsed->end()) it = parsed->find("message");
    if (it != parsed->end() && it->is_string()) reason = it->get<std::string>();
  }
  return other_error("Kabrix " + std::to_string(failure.status) + ": " + std::string(utf8_prefix(reason, kReasonChars)));
}

std::string kabrix_read_error_text(const json::Error& e) { return "Failed to read JSON: " + json::error_text(e); }

CoreError kabrix_reply_error(const json::Error& e) { return other_error("odpoveď Kabrixa: " + kabrix_read_error_text(e)); }

Result<KabrixReply> kabrix_request(KabrixMethod method, std::string_view base_text, std::string_view path,
                                   const KabrixOptions& options) {
  auto base = check_kabrix_url(base_text);
  if (!base) return fail(std::move(base.error()));

  std::optional<std::string> token;
  if (options.bearer != KabrixBearer::None) {
    auto stored = vault_get("kabrix:" + *base);
    if (!stored) {
      auto text = options.bearer == KabrixBearer::LongText ? kKabrixNotPairedLong : kKabrixNotPairedShort;
      return fail(other_error(std::string(text)));
    }
    token = std::move(*stored);
  }

  std::optional<std::string> body;
  if (method == KabrixMethod::Post) {
    json::Value object = json::Value::object();
    for (const auto& [key, value] : options.body.value_or(KabrixBody{})) object[key] = value;
    // The replace handler turns malformed UTF-8 into U+FFFD, where the default would throw.
    body = object.dump(-1, ' ', false, json::Value::error_handler_t::replace);
  }

  const auto deadline = Clock::now() + kOverallTimeout;
  // The base has lost its trailing slashes, so the path must bring its own leading one.
  std::string url = *base + encode_request_target(path);
  const std::string* bearer = token ? &*token : nullptr;
  // redirects counts those already followed, so a chain may take kKabrixMaxRedirects + 1 requests.
  for (int redirects = 0;; ++redirects) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return fail(kabrix_http_error({.transport = true,
                                     .description = "Operation timed out after " +
                                                    std::to_string(kOverallTimeout.count()) + " milliseconds"}));
    auto hop = send_hop(method, url, bearer, body ? &*body : nullptr, options, left);
    if (!hop) return fail(std::move(hop.error()));

    if (hop->code != CURLE_OK) {
      // The status line came, the body did not: an error status keeps its number, and a
      // good reply that ran out of time counts as unreadable.
      if (hop->status >= 400) return fail(kabrix_http_error({.status = hop->status}));
      if (hop->status >= 200 && !is_redirect(hop->status) && hop->code == CURLE_OPERATION_TIMEDOUT)
        return fail(other_error("odpoveď Kabrixa: " + hop->error));
      return fail(kabrix_http_error({.transport = true, .description = hop->error}));
    }
    // A redirect status without a Location falls through and is returned as an ordinary reply.
    if (is_redirect(hop->status) && !hop->location.empty()) {
      if (redirects == kKabrixMaxRedirects)
        return fail(kabrix_http_error(
            {.transport = true,
             .description = "Maximum (" + std::to_string(kKabrixMaxRedirects) + ") redirects followed"}));
      if (!address_allowed(hop->location))
        return fail(kabrix_http_error({.transport = true, .description = "redirect to a refused address"}));
      url = std::move(hop->location);
      // The token goes to the first address only, even when the redirect stays on the same host.
      bearer = nullptr;
      // Of the redirect statuses, <= 302 leaves 301 and 302. A POST then goes on as GET, while 307
      // and 308 keep method and body; DELETE changes only on 303.
      if (hop->status == 303 || (method == KabrixMethod::Post && hop->status <= 302)) {
        method = KabrixMethod::Get;
        body.reset();
      }
      continue;
    }
    if (hop->status >= 400) return fail(kabrix_http_error({.status = hop->status, .body = std::move(hop->body)}));
    return KabrixReply{hop->status, std::move(hop->body)};
  }
}

}  // namespace tarvion
