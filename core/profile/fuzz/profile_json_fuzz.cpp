// Fuzz target: the strict JSON reader on the settings document. Any bytes are read without
// a crash; a document that reads is written out again, and that text reads back into a
// document that writes the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profile/profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto p = tarvion::profile_from_json(text);
  if (!p) return 0;
  std::string once;
  tarvion::serialize_profile(*p, once);
  auto again = tarvion::profile_from_json(once);
  if (!again) std::abort();
  std::string twice;
  tarvion::serialize_profile(*again, twice);
  if (twice != once) std::abort();
  return 0;
}
