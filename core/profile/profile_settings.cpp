#include "profile/profile_settings.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace tarvion {

bool prefetch_enabled(const SyncNastavenie& s) { return s.prilohy == "automaticky"; }

uint32_t prefetch_days(const SyncNastavenie& s) { return s.prilohy_dni == 0 ? 1 : s.prilohy_dni; }

uint32_t spam_threshold(const SpamNastavenie& s) { return s.prah >= 2 && s.prah <= 20 ? s.prah : 5; }

std::string ai_url_host(std::string_view url) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!url.empty() && blank(url.front())) url.remove_prefix(1);
  while (!url.empty() && blank(url.back())) url.remove_suffix(1);
  if (size_t s = url.find("://"); s != std::string_view::npos) url.remove_prefix(s + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  std::string_view host = url;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    host = host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else if (size_t colon = host.find(':'); colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
    host = host.substr(0, colon);  // one colon: a port; more: a bare IPv6 address
  }
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string out(host);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ai_url_on_this_device(std::string_view url) {
  std::string host = ai_url_host(url);
  if (host == "localhost") return true;
  unsigned char v4[4];
  if (inet_pton(AF_INET, host.c_str(), v4) == 1) return v4[0] == 127;
  unsigned char v6[16];
  if (inet_pton(AF_INET6, host.c_str(), v6) == 1) {
    static const unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(v6, kLoopback, 16) == 0;
  }
  return false;
}

}  // namespace tarvion
