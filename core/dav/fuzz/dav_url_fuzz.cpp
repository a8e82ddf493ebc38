// libFuzzer target: the readers of DAV server addresses and reply hrefs never crash, and
// what they answer holds together. The input is a base address, a line feed, an href.
//  - an address with "://" taken without its user parts has none left (text without it is
//    read in more than one way, and stripping may make another reading appear);
//  - an address the DAV rule lets through is https, or plain http to a loopback host that
//    libcurl reads the same way;
//  - an absolute href joined to any base keeps its own origin.
#include <cstddef>
#include <cstdint>

#include "base/fuzz/fuzz_check.hpp"
#include "dav/dav_address.hpp"
#include "http/http_client.hpp"
#include "tls/curl_url.hpp"

namespace {

bool same_origin(const tarvion::CurlUrlOrigin& a, const tarvion::CurlUrlOrigin& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

void check_address(std::string_view url) {
  using tarvion::fuzz_check;
  if (url.find("://") != std::string_view::npos) fuzz_check(!tarvion::userinfo_of(tarvion::without_userinfo(url)));
  auto checked = tarvion::check_dav_url(url);
  if (!checked) return;
  if (checked->starts_with("https://")) return;
  fuzz_check(checked->starts_with("http://"));
  const std::string host = tarvion::plain_http_host(*checked);
  fuzz_check(tarvion::is_local_dav_host(host) && tarvion::http::host_of(*checked) == host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  std::string_view base = input.substr(0, cut);
  std::string_view href = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  check_address(base);
  check_address(href);
  (void)tarvion::resolve_href(base, href);
  (void)tarvion::password_may_follow(base, href);
  (void)tarvion::curl_url_origin(base, true);
  auto joined = tarvion::curl_url_join(base, href);
  auto own = tarvion::curl_url_origin(href);
  if (joined && own) {
    auto after = tarvion::curl_url_origin(*joined);
    tarvion::fuzz_check(after && same_origin(*after, *own));
  }
  return 0;
}
