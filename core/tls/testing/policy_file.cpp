/*
 * Builds a chain of OpenSSL sections, from openssl_conf through ssl_conf to system_default, and
 * appends the caller's settings so that they land in the last.
 */
#include "tls/testing/policy_file.hpp"

#include <fstream>

namespace tarvion::testing {

std::filesystem::path write_tls_policy_file(const std::filesystem::path& dir, std::string_view name,
                                            std::string_view settings) {
  std::filesystem::path path = dir / name;
  std::ofstream(path) << "openssl_conf = i\n[i]\nssl_conf = s\n[s]\nsystem_default = d\n[d]\n" << settings;
  return path;
}

}  // namespace tarvion::testing
