// libFuzzer target: cleaning never crashes, and cleaning is idempotent on its output
// (the output parses back into the very tree it was written from).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/html_clean.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string once = tarvion::sanitize_html(html);
  if (tarvion::sanitize_html(once) != once) std::abort();
  (void)tarvion::sanitize_imported_html(html);
  return 0;
}
