// The servers whose results headers verify the senders of an account's mail.
#pragma once

#include "analysis/authserv.hpp"
#include "store/accounts.hpp"

namespace tarvion {

inline TrustedServers account_trusted_servers(const Account& a) {
  return trusted_servers(a.authserv_id, a.imap_host, a.email);
}

}  // namespace tarvion
