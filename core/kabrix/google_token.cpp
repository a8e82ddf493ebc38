/*
 * Answers a token request from the vault entry of the address when it can, and from the paired
 * platform when it cannot. The provider's get takes the system time in seconds and runs that
 * cache-then-fetch path. Its drop deletes the whole entry, the remembered platform address
 * included, so the next get starts again from "kabrix_url".
 */
#include "kabrix/google_token.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/json_write.hpp"
#include "kabrix/kabrix.hpp"
#include "kabrix/kabrix_path.hpp"
#include "vault/vault.hpp"

namespace tarvion {

json::Read<gtok::Cache> read_token_cache(std::string_view text) { return json::from_text<gtok::Cache>(text); }

std::string write_token_cache(const gtok::Cache& cache) { return json::to_text(cache); }

std::string percent_encode_unreserved(std::string_view text) {
  return percent_encode_bytes(text, [](unsigned char c) {
    // "a+b" becomes "a%2Bb", so the plus sign cannot be taken for a blank in the query;
    // kabrix_request leaves "%" alone, so nothing is encoded twice.
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~';
    return !keep;
  });
}

Result<std::string> google_token_via_kabrix_at(std::string_view email, int64_t now) {
  const std::string key = google_token_key(email);
  gtok::Cache cache;
  if (auto stored = vault_get(key)) {
    // An entry that cannot be read leaves the cache empty, which costs a fetch and is not an
    // error.
    if (auto read = read_token_cache(*stored)) cache = std::move(*read);
  }
  if (cache.url.empty()) {
    if (auto linked = vault_get("kabrix_url")) cache.url = std::move(*linked);
  }
  if (cache.url.empty()) return fail(filled_error(CoreErrorKind::Other, ErrorId::GoogleNotLinked));

  // With now = 1000, an exp of 1061 is still used, while one of 1060 leads to a fetch.
  if (!cache.token.empty() && now + kGoogleTokenMargin < cache.exp) return cache.token;

  auto reply = kabrix_request_json<GoogleToken>(
      KabrixMethod::Get, cache.url, "/api/tarvion/google-token?email=" + percent_encode_unreserved(email),
      {.bearer = KabrixBearer::LongText});
  if (!reply) return fail(std::move(reply.error()));

  // A lifetime beyond the range of the clock saturates instead of wrapping into the past.
  int64_t lifetime = std::max(reply->expires_in, kGoogleTokenMinLifetime);
  // An expires_in of 0 at now = 1000 gives a lifetime of 300 and an exp of 1300, so the token is
  // reused up to 1239.
  int64_t exp = lifetime > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + lifetime;
  gtok::Cache fresh{.url = cache.url, .token = reply->access_token, .exp = exp};
  // An unsaved cache only costs a fetch next time.
  (void)vault_set(key, write_token_cache(fresh));
  return std::move(reply->access_token);
}

Result<std::string> google_token_via_kabrix(std::string_view email) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return google_token_via_kabrix_at(email, now.count());
}

void drop_google_token(std::string_view email) { (void)vault_remove(google_token_key(email)); }

XoauthTokenProvider google_token_provider() {
  return {.get = [](std::string_view email) { return google_token_via_kabrix(email); },
          .drop = [](std::string_view email) { drop_google_token(email); }};
}

}  // namespace tarvion
