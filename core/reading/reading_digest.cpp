#include "reading/reading_digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/ascii.hpp"

namespace tarvion {

namespace {

void add_count(EVP_MD_CTX* ctx, uint64_t n) { EVP_DigestUpdate(ctx, &n, sizeof n); }

void add_part(EVP_MD_CTX* ctx, std::string_view text) {
  add_count(ctx, text.size());
  EVP_DigestUpdate(ctx, text.data(), text.size());
}

// A length before each part keeps "ab"+"c" apart from "a"+"bc"; a presence mark keeps an
// absent part apart from an empty one.
void add_optional(EVP_MD_CTX* ctx, const std::optional<std::string>& text) {
  add_count(ctx, text ? 1 : 0);
  if (text) add_part(ctx, *text);
}

}  // namespace

std::string reading_digest(const MessageDetail& received) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  // Without a digest nothing is ever found kept: the empty text matches no stored one.
  if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr)) return {};
  add_count(ctx.get(), kReadingVersion);
  add_optional(ctx.get(), received.html);
  add_optional(ctx.get(), received.text);
  add_part(ctx.get(), received.subject);
  add_count(ctx.get(), received.inline_parts.size());
  for (const InlinePart& p : received.inline_parts) {
    add_part(ctx.get(), p.cid);
    add_part(ctx.get(), p.mime);
    add_part(ctx.get(), p.bytes);
  }
  if (!EVP_DigestFinal_ex(ctx.get(), md.data(), &len)) return {};
  return lower_hex(std::string_view(reinterpret_cast<const char*>(md.data()), len));
}

}  // namespace tarvion
