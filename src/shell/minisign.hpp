// Signature check of update packages. The packages are signed with minisign: a public
// key is "Ed" + 8-byte key id + 32-byte Ed25519 key; a signature file holds an untrusted
// comment, "Ed" (signature over the file itself) or "ED" (over its BLAKE2b-512 hash) +
// key id + 64-byte signature, a trusted comment, and a second signature over the first
// signature followed by the trusted comment's text, so the comment cannot be changed.
//
// Keys and signatures come either as the file text or as that text in Base64 on one
// line (the form the update manifest and the build setting use).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/core_error.hpp"

namespace tarvion::shell {

struct MinisignKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  bool hashed = false;  // "ED": the signed bytes are the BLAKE2b-512 hash of the file
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

Result<MinisignKey> parse_minisign_key(std::string_view text);
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Success only when the key ids match, the file's signature verifies and the trusted
// comment's signature verifies.
Status verify_minisign(const MinisignKey& key, const MinisignSignature& sig, const std::filesystem::path& file);
Status verify_minisign(std::string_view key_text, std::string_view signature_text, const std::filesystem::path& file);

}  // namespace tarvion::shell
