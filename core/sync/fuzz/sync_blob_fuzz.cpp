// Fuzz target: the sealed settings copy. Any text given to the opener opens or is refused
// with one of its faults; any bytes sealed open to themselves, and with one byte of the copy
// changed they no longer open. A plaintext that reads as a settings copy is written again,
// and that text reads back to the same accounts and writes the very same text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/base64.hpp"
#include "base/fuzz/fuzz_check.hpp"
#include "sync/sync_blob.hpp"
#include "sync/sync_seal.hpp"

namespace {

using namespace tarvion;

// The key of the known-answer vectors, so that the sealed copies among the seeds open.
SyncKeys vector_keys() {
  static constexpr unsigned char key[32] = {0xdb, 0x1b, 0x6e, 0xcc, 0x77, 0x12, 0x72, 0x0a, 0x77, 0x68, 0x73,
                                            0x46, 0x53, 0xbf, 0xe8, 0x1b, 0x55, 0x7b, 0xa2, 0x83, 0xdf, 0x25,
                                            0x20, 0x77, 0x89, 0x25, 0xc6, 0x2a, 0xb2, 0x54, 0xc8, 0x65};
  SyncKeys k;
  std::copy(std::begin(key), std::end(key), k.key.begin());
  return k;
}

void check_plaintext(std::string_view text) {
  auto blob = read_sync_blob(text);
  if (!blob) return;
  std::string once = build_sync_blob(blob->profile, blob->accounts);
  auto again = read_sync_blob(once);
  fuzz_check(again && again->accounts == blob->accounts);
  fuzz_check(build_sync_blob(again->profile, again->accounts) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  static const SyncKeys keys = vector_keys();

  if (auto opened = decrypt_profile_blob(keys, in)) {
    check_plaintext(*opened);
  } else {
    // Refused by one of its faults, told by its row (the words themselves are the catalogue's).
    const ErrorId why = opened.error().id;
    fuzz_check(why == ErrorId::BlobUnreadable || why == ErrorId::BlobDamaged || why == ErrorId::WrongPassword);
  }

  std::array<unsigned char, kSealNonceBytes> nonce{};
  std::copy_n(data, std::min(size, nonce.size()), nonce.begin());
  auto sealed = seal_profile_blob(keys, nonce, in);
  fuzz_check(sealed.has_value());
  auto opened = decrypt_profile_blob(keys, *sealed);
  fuzz_check(opened && *opened == in);
  auto raw = base64_decode_strict(*sealed);
  fuzz_check(raw && raw->size() == kSealNonceBytes + size + kSealTagBytes);
  size_t at = size ? (data[0] * 131u + size) % raw->size() : 0;
  (*raw)[at] = static_cast<char>((*raw)[at] ^ (size ? (data[size - 1] | 1) : 1));
  auto damaged = decrypt_profile_blob(keys, base64_encode(*raw));
  fuzz_check(!damaged && damaged.error().id == ErrorId::WrongPassword);

  check_plaintext(in);
  return 0;
}
