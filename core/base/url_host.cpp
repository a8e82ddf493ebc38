#include "base/url_host.hpp"

#include <arpa/inet.h>

#include <cstring>

#include "base/unicode_text.hpp"
#include "base/web_url.hpp"

namespace tarvion {

namespace {

// The host the engine would connect to; a text without a host of its own ("www.firma.sk/x",
// "localhost:11434", "mailto:x@posta.sk") is read as an address typed into a browser is, and
// one that is not even that names its scheme ("javascript:alert(1)" is "javascript").
std::string read_host(std::string_view url) {
  if (auto u = read_web_url(url); u && u->host && !u->host->empty()) return *u->host;
  if (auto typed = read_web_url("https://" + std::string(trim_white(url))); typed && typed->host) return *typed->host;
  return web_url_scheme(url).value_or("");
}

}  // namespace

std::string url_host(std::string_view url) {
  std::string read = read_host(url);
  std::string_view s = read;
  if (s.starts_with('[') && s.ends_with(']')) s = s.substr(1, s.size() - 2);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::string host = lower_full(host_unicode(s));
  std::string_view h = host;
  while (h.starts_with("www.")) h.remove_prefix(4);
  return std::string(h);
}

bool url_on_this_device(std::string_view url) {
  // The address goes to an HTTP library, not a browser: text that readers could take apart
  // differently (a backslash, a tab or line break inside) is never judged to be this device.
  if (url.find_first_of("\\\t\r\n") != std::string_view::npos) return false;
  std::string host = url_host(url);
  if (host == "localhost") return true;
  unsigned char buf[16];
  if (inet_pton(AF_INET, host.c_str(), buf) == 1) return buf[0] == 127;
  if (inet_pton(AF_INET6, host.c_str(), buf) == 1) return std::memcmp(buf, &in6addr_loopback, sizeof buf) == 0;
  return false;
}

}  // namespace tarvion
