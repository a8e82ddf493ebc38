// libFuzzer target: the visible-text conversion and the injection scan accept any text.
#include <cstddef>
#include <cstdint>

#include "guard/ai_ochrana.hpp"
#include "guard/safe_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tarvion::html_to_safe_text(text);
  (void)tarvion::find_injection_phrases(text);
  (void)tarvion::instruction_targets(text);
  (void)tarvion::url_host(text);
  return 0;
}
