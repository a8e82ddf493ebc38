// Prefilled server settings for the account form, from the typed e-mail address alone:
// a few large public services are known by their mail domain, every other domain gets
// the conventional "imap." and "smtp." hosts with implicit TLS. Nothing is contacted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "store/accounts.hpp"
#include "store/accounts_json.hpp"

namespace tarvion {

struct ServerGuess {
  std::string imap_host;
  uint16_t imap_port = 993;
  Security imap_security = Security::ImplicitTls;
  std::string smtp_host;
  uint16_t smtp_port = 465;
  Security smtp_security = Security::ImplicitTls;

  bool operator==(const ServerGuess&) const = default;
};

struct ProviderPreset {
  std::string_view domain;  // lower case
  std::string_view imap_host;
  std::string_view smtp_host;
  uint16_t imap_port;
  uint16_t smtp_port;
  Security imap_security;
  Security smtp_security;
};

// The built-in table, domains distinct.
std::span<const ProviderPreset> provider_presets();

// The domain is the text after the last "@" (the whole text without one), lower-cased by
// the full Unicode mapping and matched exactly; nothing is trimmed.
ServerGuess guess_servers(std::string_view email);

}  // namespace tarvion

namespace tarvion::json {

template <>
struct Record<ServerGuess> {
  static constexpr std::string_view name = "ServerGuess";
  static constexpr auto members = std::tuple{
      req("imap_host", &ServerGuess::imap_host),         req("imap_port", &ServerGuess::imap_port),
      req("imap_security", &ServerGuess::imap_security), req("smtp_host", &ServerGuess::smtp_host),
      req("smtp_port", &ServerGuess::smtp_port),         req("smtp_security", &ServerGuess::smtp_security)};
};

}  // namespace tarvion::json
