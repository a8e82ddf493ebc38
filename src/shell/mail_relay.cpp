#include "shell/mail_relay.hpp"

#include <openssl/evp.h>

#include <array>

#include "base/base64.hpp"
#include "shell/assets.hpp"

namespace tarvion::shell {

namespace {

constexpr std::string_view kRelayPath = "/mail-relay.js";

std::string read_relay() {
  for (const auto& f : embedded_files()) {
    if (std::string_view(f.path) != kRelayPath) continue;
    std::string body = decompress_asset(f).value_or("");
    // It goes inline: a script that could end its own element is not put in at all.
    return body.find("</") == std::string::npos ? body : std::string();
  }
  return {};
}

}  // namespace

std::string_view mail_relay_script() {
  static const std::string script = read_relay();
  return script;
}

std::string mail_relay_hash() {
  std::string_view s = mail_relay_script();
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (!EVP_Digest(s.data(), s.size(), md.data(), &len, EVP_sha256(), nullptr)) return {};
  return "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(md.data()), len)) + "'";
}

}  // namespace tarvion::shell
