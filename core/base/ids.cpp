/*
 * Fills buffers from the kernel's random source and shapes 16 such bytes into a UUID, passing a
 * kernel failure on to the caller.
 */
#include "base/ids.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace tarvion {

Status random_bytes(void* out, size_t len) {
  auto* p = static_cast<uint8_t*>(out);
  while (len > 0) {
    ssize_t n = getrandom(p, len, 0);
    if (n < 0) {
      // A signal may interrupt the call or leave it short, so the loop goes on with what is still
      // wanted.
      if (errno == EINTR) continue;
      return fail(os_io_error(errno));
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return {};
}

Result<std::string> uuid_v4() {
  uint8_t b[16];
  if (auto r = random_bytes(b, sizeof b); !r) return fail(r.error());
  // Version and variant bits: 0xFF becomes 0x4F here and 0xBF in byte 8.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  char s[37];
  std::snprintf(s, sizeof s, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(s, 36);
}

}  // namespace tarvion
