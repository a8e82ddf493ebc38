/*
 * Builds the list of server ids whose verification results count for an account, and tests a
 * header's id against it. The user's setting replaces the defaults entirely once it yields one id;
 * otherwise the ids are derived from the IMAP host and the mail address. Both routes fill the list
 * through the same helper, which keeps it free of empty and repeated ids.
 */
#include "analysis/authserv.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/registrable_domain.hpp"
#include "base/ascii.hpp"

namespace tarvion {

namespace {

// Providers whose receiving servers name themselves under another domain than the one
// their users' mail and IMAP servers are under.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kProviderServers = {{
    {"gmail.com", "mx.google.com"},
    {"googlemail.com", "mx.google.com"},
}};

// The order of first insertion is kept, which is also the order of the displayed text.
void add(TrustedServers& t, std::string id) {
  if (!id.empty() && std::find(t.ids.begin(), t.ids.end(), id) == t.ids.end()) t.ids.push_back(std::move(id));
}

std::string domain_of_address(std::string_view email) {
  size_t at = email.rfind('@');
  return at == std::string_view::npos ? std::string() : std::string(trim_ascii(email.substr(at + 1)));
}

std::string normalised_id(std::string_view id) {
  std::string out = ascii_lower(trim_ascii(id));
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

TrustedServers default_trusted_servers(std::string_view imap_host, std::string_view email) {
  std::string host_domain = registrable_domain(trim_ascii(imap_host));
  std::string address_domain = registrable_domain(domain_of_address(email));
  TrustedServers t;
  // The address's domain is only a fallback: with a usable host, it matters just for the provider
  // lookup below.
  add(t, host_domain.empty() ? address_domain : host_domain);
  for (const auto& [domain, server] : kProviderServers)
    if (domain == host_domain || domain == address_domain) add(t, std::string(server));
  return t;
}

TrustedServers trusted_servers(std::string_view setting, std::string_view imap_host, std::string_view email) {
  TrustedServers t;
  size_t i = 0;
  while (i < setting.size()) {
    // Adjacent separators give empty pieces, which add() drops: "a.sk, b.sk" splits into "a.sk",
    // "" and "b.sk".
    size_t end = setting.find_first_of(", \t", i);
    if (end == std::string_view::npos) end = setting.size();
    add(t, normalised_id(setting.substr(i, end - i)));
    i = end + 1;
  }
  return t.ids.empty() ? default_trusted_servers(imap_host, email) : t;
}

bool authserv_trusted(const TrustedServers& trusted, std::string_view authserv_id) {
  std::string id = normalised_id(authserv_id);
  if (id.empty()) return false;
  // The dot must stand right before the suffix: with "posta.sk" listed, "mx1.posta.sk" matches and
  // "mojaposta.sk" does not. The size test comes first so that the index cannot wrap below zero.
  for (const std::string& t : trusted.ids)
    if (id == t || (id.size() > t.size() && id.ends_with(t) && id[id.size() - t.size() - 1] == '.')) return true;
  return false;
}

std::string trusted_servers_text(const TrustedServers& trusted) {
  std::string out;
  for (const std::string& id : trusted.ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

}  // namespace tarvion
