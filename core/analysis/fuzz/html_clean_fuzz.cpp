// libFuzzer target: cleaning never crashes, and cleaning is idempotent on its output
// (the output parses back into the very tree it was written from); the parser builds the
// same tree from the long runs' stand-ins as from the text itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/html_bound.hpp"
#include "analysis/html_clean.hpp"
#include "analysis/html_parse.hpp"
#include "analysis/tests/html_tree_dump.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string once = tarvion::sanitize_html(html);
  if (tarvion::sanitize_html(once) != once) std::abort();
  (void)tarvion::sanitize_imported_html(html);
  const tarvion::BoundHtml standing = tarvion::bound_html_standing_in(html);
  const tarvion::ParsedHtml stood(standing.html), plain(tarvion::bound_html(html));
  if (tarvion::testing::html_tree_dump(stood, standing.stand_ins) != tarvion::testing::html_tree_dump(plain))
    std::abort();
  return 0;
}
