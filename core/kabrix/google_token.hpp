// Google access tokens for mailboxes that sign in with XOAUTH2. The client never holds a
// Google grant: the paired companion platform does, and hands out short-lived access
// tokens. Each one is cached in the vault under google_token_key(email) as compact JSON
// {"url":…,"token":…,"exp":…} and reused while more than a minute of it is left.
//
// The cached `url` binds a token to the instance it came from; only a cache without one
// falls back to the vault's "kabrix_url".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/json_read.hpp"

namespace tarvion {

namespace gtok {

// The cached token of one e-mail address.
struct Cache {
  std::string url;    // base address the token came from, as it was read (not normalised)
  std::string token;  // empty: none yet
  int64_t exp = 0;    // Unix seconds after which the token counts as expired
};

}  // namespace gtok

// The platform's reply to "/api/tarvion/google-token".
struct GoogleToken {
  std::string access_token;
  int64_t expires_in = 0;  // seconds; 0 when absent
  std::string email;       // read, not used
};

inline constexpr std::string_view kGoogleNotLinked = error_kind_sentence(ErrorId::GoogleNotLinked);
// A cached token is used only while more than this many seconds of it are left.
inline constexpr int64_t kGoogleTokenMargin = 60;
// A fresh token is kept at least this long, whatever lifetime the platform gives.
inline constexpr int64_t kGoogleTokenMinLifetime = 300;

json::Read<gtok::Cache> read_token_cache(std::string_view text);
std::string write_token_cache(const gtok::Cache& cache);

// The access token for `email`: the cached one while fresh, else one fetched from the
// platform (and cached; a failed write of the cache does not fail the call).
Result<std::string> google_token_via_kabrix(std::string_view email);
// The same with the current Unix time given, for tests of the expiry margin.
Result<std::string> google_token_via_kabrix_at(std::string_view email, int64_t now);

// RFC 3986 percent-encoding: unreserved ASCII stays, every other byte becomes %XX.
std::string percent_encode_unreserved(std::string_view text);

// What the XOAUTH2 sign-in of IMAP and SMTP needs: a token for the account's e-mail, and
// the removal of a token the server refused (the next `get` then asks the platform).
struct XoauthTokenProvider {
  std::function<Result<std::string>(std::string_view email)> get;
  std::function<void(std::string_view email)> drop;
};

// The provider backed by the platform and the vault cache.
XoauthTokenProvider google_token_provider();
// Removes the cached token of `email` from the vault; errors are ignored.
void drop_google_token(std::string_view email);

}  // namespace tarvion

template <>
struct tarvion::json::Record<tarvion::gtok::Cache> {
  using C = tarvion::gtok::Cache;
  static constexpr std::string_view name = "Cache";
  static constexpr auto members = std::tuple{req("url", &C::url), req("token", &C::token), req("exp", &C::exp)};
};

template <>
struct tarvion::json::Record<tarvion::GoogleToken> {
  using G = tarvion::GoogleToken;
  static constexpr std::string_view name = "GoogleToken";
  static constexpr auto members =
      std::tuple{req("access_token", &G::access_token), opt("expires_in", &G::expires_in), req("email", &G::email)};
};
