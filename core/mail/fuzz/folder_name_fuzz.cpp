// Fuzz target: modified UTF-7 of IMAP folder names. Decoding takes any bytes and keeps valid
// UTF-8 valid; any UTF-8 name is encoded into printable ASCII that decodes back to it, and
// the name a command sends for it is that encoding or, for ASCII, the name itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fuzz/fuzz_check.hpp"
#include "base/utf8.hpp"
#include "mail/imap_client_folders.hpp"

using namespace tarvion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  bool valid = utf8_valid(in);

  std::string shown = decode_folder_name(in);
  if (valid) fuzz_check(utf8_valid(shown));

  if (!valid) return 0;
  std::string raw = encode_folder_name(in);
  fuzz_check(std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c <= 0x7e; }));
  fuzz_check(decode_folder_name(raw) == in);
  bool ascii = std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  fuzz_check(folder_name_for_server(in) == (ascii ? std::string(in) : raw));
  return 0;
}
