/*
 * Hashes the bytes in one OpenSSL call and turns the 32 bytes it reports into 64 hexadecimal
 * digits.
 */
#include "base/sha256.hpp"

#include <openssl/evp.h>

#include "base/ascii.hpp"

namespace tarvion {

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr)) return {};
  return lower_hex(std::string_view(reinterpret_cast<const char*>(md), len));
}

}  // namespace tarvion
