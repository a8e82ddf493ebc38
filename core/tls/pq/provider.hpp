// The built-in OpenSSL provider that adds the hybrid TLS 1.3 key-exchange group
// X25519MLKEM768 (code point 0x11EC) as a KEM group, for clients and servers alike.
//
// Shares on the wire, ML-KEM part first:
//   client: ML-KEM-768 encapsulation key (1184) || X25519 public key (32)
//   server: ML-KEM-768 ciphertext (1088)       || X25519 public key (32)
//   secret: ML-KEM shared secret (32)          || X25519 shared secret (32)
//
// libssl learns provider groups when an SSL_CTX is created, so the provider must be
// loaded before the first context of the process, libcurl's included.
#pragma once

#include <cstdint>

#include "base/core_error.hpp"

namespace tarvion::pq {

inline constexpr const char* kHybridGroupName = "X25519MLKEM768";
inline constexpr uint16_t kHybridGroupId = 0x11EC;

// Registers our provider and loads it together with OpenSSL's default provider into
// the default library context. Runs once; later calls answer the first outcome.
Status load_pq_provider();

}  // namespace tarvion::pq
