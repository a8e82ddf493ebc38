// Fuzz target: the strict Base64 decoder. Any text either decodes or is refused with a
// description; a text it accepts is the one encoding of its bytes, so encoding them gives the
// text back. Any bytes, encoded in either alphabet, decode to themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/base64.hpp"
#include "base/fuzz/fuzz_check.hpp"

using namespace tarvion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  auto decoded = base64_decode_strict(in);
  if (decoded) fuzz_check(base64_encode(*decoded) == in);
  else fuzz_check(!decoded.error().text.empty());

  std::string padded = base64_encode(in);
  fuzz_check(padded.size() == (size + 2) / 3 * 4);
  auto back = base64_decode_strict(padded);
  fuzz_check(back && *back == in);

  // The URL-safe form is the padded one with two symbols swapped and the padding cut off.
  std::string url = base64url_encode_nopad(in);
  fuzz_check(url.find_first_of("+/=") == std::string::npos);
  for (char& c : url) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  url.append((4 - url.size() % 4) % 4, '=');
  fuzz_check(url == padded);
  return 0;
}
