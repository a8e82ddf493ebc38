#include "dav/dav_address.hpp"

#include "base/ascii.hpp"
#include "base/unicode_text.hpp"
#include "analysis/registrable_domain.hpp"
#include "http/http_client.hpp"
#include "tls/curl_url.hpp"
#include "tls/tls_config.hpp"

namespace tarvion {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// 0 to 255 in plain decimal: digits only, no sign, no leading zero.
bool is_decimal_octet(std::string_view piece) {
  if (piece.empty() || piece.size() > 3) return false;
  if (piece.size() > 1 && piece.front() == '0') return false;
  int value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

// The authority: from the start (after the scheme) up to the first "/", "?" or "#".
std::string_view authority_of(std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); }

// A host name for the organisation rule: a DNS name (tls_config's test), no trailing
// dot (it would make "com." the organisation of everything), the last label no number.
bool is_org_host(std::string_view host) {
  if (host.ends_with('.') || !is_dns_name(host)) return false;
  std::string_view last = host.substr(host.rfind('.') == std::string_view::npos ? 0 : host.rfind('.') + 1);
  return last.find_first_not_of("0123456789") != std::string_view::npos;
}

}  // namespace

bool is_local_dav_host(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  auto pieces = split_on(host, '.');
  if (pieces.size() != 4) return false;
  for (std::string_view p : pieces)
    if (!is_decimal_octet(p)) return false;
  return pieces[0] == "127";
}

std::string plain_http_host(std::string_view url) {
  std::string_view host = authority_of(url.substr(std::min(url.size(), kHttp.size())));
  if (size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']'));
    while (host.starts_with('[')) host.remove_prefix(1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return ascii_lower(host);
}

Result<std::string> check_dav_url(std::string_view url) {
  std::string_view trimmed = trim_white(url);
  if (starts_with_ci(trimmed, kHttps)) return std::string(kHttps) + std::string(trimmed.substr(kHttps.size()));
  if (starts_with_ci(trimmed, kHttp)) {
    std::string target = std::string(kHttp) + std::string(trimmed.substr(kHttp.size()));
    std::string host = plain_http_host(target);
    if (is_local_dav_host(host) && http::host_of(target) == host) return target;
    return fail(filled_error(CoreErrorKind::Other, ErrorId::DavPlainHttp, {host}));
  }
  return fail(filled_error(CoreErrorKind::Other, ErrorId::DavBadUrl, {without_userinfo(trimmed)}));
}

namespace {

// Where the authority starts: after "://", after "scheme:" and the slashes of a
// malformed "scheme:/…", or at the very start of a URL written without a scheme; npos
// for a URL that is only a scheme and slashes.
size_t authority_start(std::string_view url) {
  size_t start = 0;
  if (size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    start = scheme + 3;
  } else if (size_t colon = url.find(':'); colon != std::string_view::npos && colon + 1 < url.size() &&
                                           url[colon + 1] == '/' &&
                                           url.substr(0, colon).find_first_of("/@") == std::string_view::npos) {
    start = url.find_first_not_of('/', colon + 1);
  }
  return start;
}

std::string_view authority_at(std::string_view url, size_t start) {
  return url.substr(start, url.substr(start).find_first_of("/\\?#"));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
    int lo = hi >= 0 ? hex_value(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string without_userinfo(std::string_view url) {
  size_t start = authority_start(url);
  if (start == std::string_view::npos) return std::string(url);
  std::string_view authority = authority_at(url, start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

std::optional<UserInfo> userinfo_of(std::string_view url) {
  size_t start = authority_start(url);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view authority = authority_at(url, start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view info = authority.substr(0, at);
  UserInfo out;
  size_t colon = info.find(':');
  out.user = percent_decoded(info.substr(0, colon));
  if (colon != std::string_view::npos) out.password = percent_decoded(info.substr(colon + 1));
  return out;
}

std::string resolve_href(std::string_view base, std::string_view href) {
  // What cannot be joined is left as it came: the request to it is then refused with its
  // own text (an address that is not https or loopback http).
  return curl_url_join(trim_white(base), trim_white(href)).value_or(std::string(href));
}

bool same_dav_origin(std::string_view a, std::string_view b) {
  std::string left = http::origin_of(a);
  return !left.empty() && left == http::origin_of(b);
}

bool password_may_follow(std::string_view given, std::string_view target) {
  if (same_dav_origin(given, target)) return true;
  auto to = curl_url_origin(target);
  // User parts in the authority are a way to make two parsers disagree about the host.
  if (!to || to->scheme != "https" || to->userinfo) return false;
  std::string from = http::host_of(given);
  if (!is_org_host(from) || !is_org_host(to->host)) return false;
  // A public suffix ("co.uk", or a provider's "duckdns.org") names no organisation: each
  // name below it may belong to someone else.
  return same_registrable_domain(from, to->host);
}

}  // namespace tarvion
