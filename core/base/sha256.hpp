// SHA-256 of a byte string as 64 lower-case hexadecimal digits: how digests are written
// wherever they are kept, compared or pinned.
#pragma once

#include <string>
#include <string_view>

namespace tarvion {

// Empty only if the digest could not be made.
std::string sha256_hex(std::string_view bytes);

}  // namespace tarvion
