// Whose results header the sender verification believes. Anyone can write an
// Authentication-Results field into the mail they send; only the one the account's own
// receiving server wrote (named by its authserv-id, RFC 8601) says what was verified. The
// ids come from the account, never from a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

struct TrustedServers {
  // Lower-case authserv-ids; a header's id is trusted when it is one of them or a host
  // name under one of them ("mx1.posta.sk" under "posta.sk").
  std::vector<std::string> ids;
  bool operator==(const TrustedServers&) const = default;
};

// The account's receiving server when the user set none: the registrable domain of the
// IMAP server (of the address when the server has none, as an address literal), plus the
// id of a provider whose servers sign with another name (mail at gmail.com is verified by
// mx.google.com).
TrustedServers default_trusted_servers(std::string_view imap_host, std::string_view email);

// The user's setting (ids separated by commas or blanks); the default when it holds none.
TrustedServers trusted_servers(std::string_view setting, std::string_view imap_host, std::string_view email);

bool authserv_trusted(const TrustedServers& trusted, std::string_view authserv_id);

// The ids joined by ", " (the account dialog's text).
std::string trusted_servers_text(const TrustedServers& trusted);

}  // namespace tarvion
