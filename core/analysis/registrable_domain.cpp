#include "analysis/registrable_domain.hpp"

#include <libpsl.h>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

// Dotted digits (or an IPv6 form) are an address, whose "last two labels" mean nothing.
bool is_address_literal(std::string_view host) {
  if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
  return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string normalised(std::string_view host) {
  std::string h = ascii_lower(host);
  if (!h.empty() && h.back() == '.') h.pop_back();
  return h;
}

}  // namespace

std::string registrable_domain(std::string_view host) {
  std::string h = normalised(host);
  if (h.empty() || is_address_literal(h) || h.front() == '.' || h.find("..") != std::string::npos)
    return {};
  // The built-in list belongs to the library (nothing to free); it holds the private
  // section too, where hosting providers list the names they hand out to their users.
  const char* found = psl_registrable_domain(psl_builtin(), h.c_str());
  return found ? std::string(found) : std::string();
}

bool same_registrable_domain(std::string_view a, std::string_view b) {
  std::string left = registrable_domain(a);
  return !left.empty() && left == registrable_domain(b);
}

bool same_organisation(std::string_view a, std::string_view b) {
  std::string left = normalised(a), right = normalised(b);
  return (!left.empty() && left == right) || same_registrable_domain(left, right);
}

}  // namespace tarvion
