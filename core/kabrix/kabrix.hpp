// The one request procedure towards the companion platform Kabrix.
//
// Every call goes the same way: the base address is checked and normalised, the bearer
// token of that instance comes from the vault ("kabrix:" + base), a fresh libcurl handle
// with fixed settings sends the request (user agent "Tarvion/0.2", 30 s connect and 20 s
// overall time-out, no proxy, the strict post-quantum TLS configuration for https),
// failures become the Slovak texts below, and the reply is read as the endpoint's record
// with the strict JSON reader. Nothing survives from one request to the next.
//
// Redirects are followed here, not by libcurl, at most five in a row: the follow-up request
// never carries the Authorization header (libcurl would keep it on the same host), and its
// target must pass the same address rule as the base, so a redirect can neither leave TLS
// for a remote host nor reach a scheme other than http or https.
//
//   failure                                   text (CoreError Other)
//   base not https, nor http to loopback      "adresa Kabrixa musí začínať https://"
//   no token, GET reading a record            "Kabrix nie je spárované na tomto zariadení"
//   no token, POST, DELETE, download          "Kabrix nie je spárované"
//   transport (DNS, connect, TLS, time-out)   the row KabrixUnreachable („the client's description“)
//   status 400 or higher                      the row KabrixStatus with the status („reason“, kabrix_http_error)
//   reply not readable as the record          the row KabrixReplyUnreadable: what and where (json::error_text)
//   a good status whose body stops coming     the row KabrixReplyCut („the client's description“)
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "base/json_read.hpp"

namespace tarvion {

inline constexpr std::string_view kKabrixNotPairedLong = error_kind_sentence(ErrorId::KabrixNotPaired);
inline constexpr std::string_view kKabrixNotPairedShort = error_kind_sentence(ErrorId::KabrixNotPairedShort);
inline constexpr std::string_view kKabrixBadUrl = error_kind_sentence(ErrorId::KabrixBadUrl);

// A token that can go into the Authorization header: not empty, no control character.
bool kabrix_token_usable(std::string_view token);
inline constexpr std::string_view kKabrixUserAgent = "Tarvion/0.2";
inline constexpr int kKabrixMaxRedirects = 5;
// The largest reply read; a longer one is a transport failure.
inline constexpr size_t kKabrixMaxReply = 64u << 20;

enum class KabrixMethod { Get, Post, Delete };

// Which bearer the request carries, and the text when the vault has none.
enum class KabrixBearer {
  None,       // pairing: no token is read or sent
  LongText,   // JSON-reading GETs: kKabrixNotPairedLong
  ShortText,  // POST, DELETE and the attachment download: kKabrixNotPairedShort
};

// A POST body: the members go out in ascending byte order of their keys.
using KabrixBody = std::map<std::string, json::Value>;

inline constexpr std::chrono::milliseconds kKabrixOverallTimeout{20'000};

struct KabrixOptions {
  KabrixBearer bearer = KabrixBearer::LongText;
  // The whole exchange, every redirect hop included.
  std::chrono::milliseconds timeout = kKabrixOverallTimeout;
  std::optional<KabrixBody> body;  // POST only; sent as "application/json"
  // A longer reply is a transport failure, or with `cut_at_limit` is cut to its first
  // `reply_limit` bytes (downloads that keep what fits).
  size_t reply_limit = kKabrixMaxReply;
  bool cut_at_limit = false;
  // A further rule every address of the exchange (each redirect hop) must pass.
  std::function<bool(std::string_view)> allowed;
  // Off: a redirect ends the exchange with kKabrixPairingMoved (the pairing code goes to
  // the typed address alone).
  bool follow_redirects = true;
};

// A successful exchange (status below 400): the final status and the body bytes.
struct KabrixReply {
  long status = 0;
  std::string body;
};

// A failed exchange, as kabrix_http_error reads it: either a transport failure with the
// client's description, or an error status with the bytes of its reply.
struct KabrixFailure {
  bool transport = false;
  std::string description;  // transport
  long status = 0;          // error status
  std::string body;         // error status
};

// The base address rule: trimmed (Unicode white space), every trailing "/" removed; then
// "http://localhost", "http://127.0.0.1" or "http://[::1]" alone or followed by ":" or "/",
// or anything that begins with "https://" byte for byte.
Result<std::string> check_kabrix_url(std::string_view text);

// The firm filter: "" for no ids, else "&ws=" and the ids joined by ",".
std::string ws_query(const std::vector<int64_t>& firm_ids);

// Removes "kabrix:" + the trimmed base without trailing "/" from the vault; no address
// rule, so any stored token can be forgotten.
Status forget_kabrix_token(std::string_view base);

// The Slovak text of a failed exchange.
CoreError kabrix_http_error(const KabrixFailure& failure);

// One request: base + path (with its query, used as given). Answers the status and body
// of a successful reply; every failure is one of the texts above.
Result<KabrixReply> kabrix_request(KabrixMethod method, std::string_view base, std::string_view path,
                                   const KabrixOptions& options = {});

// The row KabrixReplyUnreadable with the reader's what and where, for a reply that is not the
// expected record.
CoreError kabrix_reply_error(const json::Error& e);

// A request whose reply is the JSON record (or list of records) T.
template <class T>
Result<T> kabrix_request_json(KabrixMethod method, std::string_view base, std::string_view path,
                              const KabrixOptions& options = {}) {
  auto reply = kabrix_request(method, base, path, options);
  if (!reply) return fail(std::move(reply.error()));
  auto record = json::from_text<T>(reply->body);
  if (!record) return fail(kabrix_reply_error(record.error()));
  return std::move(*record);
}

}  // namespace tarvion
