// What a configuration's trust is read from, reduced to a text that changes whenever
// those inputs do: for the system store the CA file and directories OpenSSL would open
// (SSL_CERT_FILE and SSL_CERT_DIR or the built-in defaults) with each one's identity,
// size and modification time; for the built-in roots the generation of the roots tests
// added. Reading it costs a few stat calls, not the parse of a trust store.
#pragma once

#include <string>

#include "tls/tls_config.hpp"

namespace tarvion {

std::string trust_inputs_fingerprint(TlsTrust trust);

}  // namespace tarvion
