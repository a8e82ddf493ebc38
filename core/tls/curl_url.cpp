/*
 * Splits and resolves URLs with libcurl's own URL parser. Each public function opens a handle of
 * its own, which the unique_ptr releases on every return. Text the parser hands out is allocated
 * by libcurl, so the two helpers copy or test it and release it with curl_free.
 */
#include "tls/curl_url.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Tells an empty part from an absent one, which url_part cannot, since it returns an empty string
// for both.
bool has_part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  bool has = curl_url_get(u, which, &text, 0) == CURLUE_OK && text;
  curl_free(text);
  return has;
}

std::string url_part(CURLU* u, CURLUPart which, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, flags) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

std::optional<CurlUrlOrigin> curl_url_origin(std::string_view url, bool bare_is_https) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  // The string_view need not end in a zero byte, so it is copied before c_str(). Without the
  // default scheme flag, text that names no scheme fails here.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), bare_is_https ? CURLU_DEFAULT_SCHEME : 0) !=
                CURLUE_OK)
    return std::nullopt;
  CurlUrlOrigin o;
  o.scheme = ascii_lower(url_part(u.get(), CURLUPART_SCHEME, 0));
  o.host = ascii_lower(url_part(u.get(), CURLUPART_HOST, 0));
  std::string port = url_part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  o.userinfo = has_part(u.get(), CURLUPART_USER) || has_part(u.get(), CURLUPART_PASSWORD);
  if (o.host.size() >= 2 && o.host.front() == '[' && o.host.back() == ']') {
    o.host = o.host.substr(1, o.host.size() - 2);
    o.ipv6 = true;
  }
  // The whole text must be a number that fits 16 bits; an empty port is a fault as well.
  auto [end, fault] = std::from_chars(port.data(), port.data() + port.size(), o.port);
  if (o.scheme.empty() || o.host.empty() || fault != std::errc() || end != port.data() + port.size())
    return std::nullopt;
  return o;
}

std::optional<std::string> curl_url_join(std::string_view base, std::string_view reference) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  // Setting a URL on a handle that holds one resolves it as a reference to the one held.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, std::string(reference).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::string joined = url_part(u.get(), CURLUPART_URL, 0);
  if (joined.empty()) return std::nullopt;
  return joined;
}

}  // namespace tarvion
