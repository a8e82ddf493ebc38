#include "base/url_host.hpp"

#include <arpa/inet.h>

#include <cstring>

#include "base/unicode_text.hpp"

namespace tarvion {

std::string url_host(std::string_view url) {
  std::string_view s = trim_white(url);
  if (size_t p = s.find("://"); p != std::string_view::npos) s.remove_prefix(p + 3);
  s = s.substr(0, s.find_first_of("/?#"));
  if (size_t at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
  if (!s.empty() && s.front() == '[') {
    s = s.substr(0, s.find(']'));
    while (!s.empty() && s.front() == '[') s.remove_prefix(1);
  } else {
    s = s.substr(0, s.find(':'));
  }
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  std::string host = lower_full(s);
  std::string_view h = host;
  while (h.starts_with("www.")) h.remove_prefix(4);
  return std::string(h);
}

bool url_on_this_device(std::string_view url) {
  std::string host = url_host(url);
  if (host == "localhost") return true;
  unsigned char buf[16];
  if (inet_pton(AF_INET, host.c_str(), buf) == 1) return buf[0] == 127;
  if (inet_pton(AF_INET6, host.c_str(), buf) == 1) return std::memcmp(buf, &in6addr_loopback, sizeof buf) == 0;
  return false;
}

}  // namespace tarvion
