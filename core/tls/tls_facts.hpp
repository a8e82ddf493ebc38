// What each mail server negotiated, kept for the life of the process in one map behind
// one mutex: IMAP connections write it, SMTP delivery reads it to choose its TLS
// engine, and the security overview reads it instead of connecting again. Keys are
// "imap:{host}:{port}" and "smtp:{host}:{port}", the host exactly as configured.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvion {

struct TlsFacts {
  std::string version;  // "TLSv1_3", "TLSv1_2" or empty
  std::string group;    // "X25519MLKEM768", "X25519", "secp256r1", "secp384r1" or empty
  std::string engine;   // "tarvion" or "system"
  bool operator==(const TlsFacts&) const = default;
};

// Stores the facts under the key, replacing what was there. Never fails.
void tls_facts_record(std::string_view key, TlsFacts facts);
// A copy of the facts under the key, or none.
std::optional<TlsFacts> tls_facts_lookup(std::string_view key);

std::string tls_facts_key(std::string_view protocol, std::string_view host, uint16_t port);

}  // namespace tarvion
