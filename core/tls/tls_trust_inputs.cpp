/*
 * Describes the inputs of a trust setting as a text to compare with an earlier one. The built-in
 * roots give a prefix and a counter; the system store gives a line for each path, which add_path
 * writes from one stat call, with env_or choosing between the environment and OpenSSL's default.
 */
#include "tls/tls_trust_inputs.hpp"

#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "tls/tls_roots.hpp"

namespace tarvion {

namespace {

void add_path(std::string& out, const std::string& path) {
  out += path;
  struct stat st {};
  // A path that cannot be examined still gets a line, so its later appearance changes the text.
  if (::stat(path.c_str(), &st) != 0) {
    out += "|-\n";
    return;
  }
  // The change time also betrays a file rewritten with its old size and modification time.
  out += '|' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
         std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
         std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec) + '\n';
}

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

}  // namespace

std::string trust_inputs_fingerprint(TlsTrust trust) {
  if (trust == TlsTrust::BuiltinRoots) return "builtin|" + std::to_string(tls_roots::test_roots_generation());
  std::string out = "system\n";
  add_path(out, env_or(X509_get_default_cert_file_env(), X509_get_default_cert_file()));
  // The directory setting is a list; a certificate added to or removed from one of its
  // directories changes that directory's times.
  std::string dirs = env_or(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string one = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // "/a::/b" gives lines for /a and /b only.
    if (!one.empty()) add_path(out, one);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return out;
}

}  // namespace tarvion
