/*
 * Parses minisign public keys and signatures and checks a file on disk against them. Text first
 * loses an optional Base64 wrapping and its blank lines, then the parsers cut fixed byte ranges
 * out of strictly decoded Base64. The text form of verify_minisign runs both parsers and passes
 * their results to the struct form, which compares key ids, verifies the file's signature and then
 * the trusted comment's. A failed step returns at once, so success means that each step passed.
 */
#include "shell/minisign.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/base64.hpp"

namespace tarvion::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The closing space belongs to the prefix: what follows it is the signed comment text, and an
// extra space there would make the second signature fail.
constexpr std::string_view kTrusted = "trusted comment: ";

std::string trim_line(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return std::string(s);
}

// Drops blank lines, so the parsers can address lines by position: "a\r\n\nb" gives {"a", "b"}.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trim_line(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    // Without a further newline, end is text.size(), so start moves one past it and the loop
    // stops.
    start = end + 1;
  }
  return lines;
}

// The file text itself, or the file text wrapped in one line of Base64.
std::string file_text(std::string_view text) {
  std::string t = trim_line(text);
  if (t.starts_with(kUntrusted)) return t;
  if (auto decoded = base64_decode_strict(t); decoded && decoded->starts_with(kUntrusted)) return *decoded;
  // A bare Base64 key line also ends here: it decodes to key bytes, not to a comment, so the
  // undecoded text goes on to the parser.
  return t;
}

// Copies exactly N bytes without looking at the length of `from`; callers must have checked the
// decoded size first.
template <size_t N>
void copy_into(std::array<uint8_t, N>& to, std::string_view from) {
  std::memcpy(to.data(), from.data(), N);
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// `sig` must point to 64 bytes. Ed25519 hashes internally, so no digest is named and the message
// is passed in one piece.
bool ed25519_verify(const std::array<uint8_t, 32>& key, const uint8_t* sig, const std::string& message) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // OpenSSL can answer with a negative number on error, which would count as true without the
  // comparison to 1.
  return EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

Result<std::string> blake2b512_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(filled_error(CoreErrorKind::Other, ErrorId::PackageUnopenable));
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1)
    return fail(filled_error(CoreErrorKind::Other, ErrorId::Blake2Missing));
  std::vector<char> buf(size_t{1} << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually comes up short and sets the fail state, yet its bytes count: 100,000
    // bytes arrive as 65,536 and then 34,464.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount()));
  }
  // Tells a read error from the normal end of file; otherwise the digest of a partly read package
  // would show up as a wrong signature.
  if (in.bad()) return fail(filled_error(CoreErrorKind::Other, ErrorId::PackageUnreadable));
  std::string digest(64, '\0');
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &len);
  digest.resize(len);
  return digest;
}

Result<std::string> whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(filled_error(CoreErrorKind::Other, ErrorId::PackageUnopenable));
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(filled_error(CoreErrorKind::Other, ErrorId::PackageUnreadable));
  return data;
}

CoreError bad_signature() { return filled_error(CoreErrorKind::Other, ErrorId::SignatureMismatch); }

}  // namespace

Result<MinisignKey> parse_minisign_key(std::string_view text) {
  auto lines = split_lines(file_text(text));
  if (lines.empty()) return fail(filled_error(CoreErrorKind::Parse, ErrorId::UpdateKeyMissing));
  // The comment line is optional for a key. A comment with nothing after it is taken as the key
  // itself and so reported as damaged, not missing.
  const std::string& b64 = lines.front().starts_with(kUntrusted) ? (lines.size() > 1 ? lines[1] : lines[0]) : lines[0];
  auto raw = base64_decode_strict(b64);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, hence the offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed")
    return fail(filled_error(CoreErrorKind::Parse, ErrorId::UpdateKeyDamaged));
  MinisignKey key;
  copy_into(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_into(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = split_lines(file_text(text));
  auto broken = [] { return fail(filled_error(CoreErrorKind::Parse, ErrorId::SignatureDamaged)); };
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return broken();
  auto raw = base64_decode_strict(lines[1]);
  auto global = base64_decode_strict(lines[3]);
  // 74 bytes are 2 + 8 + 64; the second signature carries no algorithm or key id, so it is 64
  // alone.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return broken();
  MinisignSignature sig;
  std::string_view alg = std::string_view(*raw).substr(0, 2);
  if (alg == "ED") sig.hashed = true;
  else if (alg != "Ed") return broken();
  copy_into(sig.key_id, std::string_view(*raw).substr(2, 8));
  copy_into(sig.signature, std::string_view(*raw).substr(10, 64));
  sig.trusted_comment = lines[2].substr(kTrusted.size());
  copy_into(sig.global_signature, *global);
  return sig;
}

Status verify_minisign(const MinisignKey& key, const MinisignSignature& sig, const std::filesystem::path& file) {
  // Comparing ids first gives a foreign key its own error and avoids reading the package.
  if (key.key_id != sig.key_id) return fail(filled_error(CoreErrorKind::Other, ErrorId::SignatureForeignKey));
  auto message = sig.hashed ? blake2b512_of(file) : whole_file(file);
  if (!message) return fail(message.error());
  if (!ed25519_verify(key.key, sig.signature.data(), *message)) return fail(bad_signature());
  // The second message is the 64 raw signature bytes with the comment directly after them: a
  // 20-byte comment makes 84 bytes.
  std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global += sig.trusted_comment;
  if (!ed25519_verify(key.key, sig.global_signature.data(), global)) return fail(bad_signature());
  return {};
}

Status verify_minisign(std::string_view key_text, std::string_view signature_text, const std::filesystem::path& file) {
  auto key = parse_minisign_key(key_text);
  if (!key) return fail(key.error());
  auto sig = parse_minisign_signature(signature_text);
  if (!sig) return fail(sig.error());
  return verify_minisign(*key, *sig, file);
}

}  // namespace tarvion::shell
