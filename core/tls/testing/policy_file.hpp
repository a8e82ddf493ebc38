// For tests: an OpenSSL configuration file that stands for a machine's TLS policy, as
// distributions with crypto policies write one. OpenSSL applies its system_default
// section to every context it makes; name the file in OPENSSL_CONF of a process that
// has not made a context yet (OpenSSL reads its configuration once per process).
#pragma once

#include <filesystem>
#include <string_view>

namespace tarvion::testing {

// Writes DIR/NAME with `settings` ("MinProtocol = TLSv1.3\n", "CipherString =
// DEFAULT@SECLEVEL=3\n") as its system_default section; answers the file's path.
std::filesystem::path write_tls_policy_file(const std::filesystem::path& dir, std::string_view name,
                                            std::string_view settings);

}  // namespace tarvion::testing
