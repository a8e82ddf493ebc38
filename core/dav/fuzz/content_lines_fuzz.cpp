// libFuzzer target: unfolding and cutting any card or calendar text never crashes, and
// valid UTF-8 in gives valid UTF-8 out, whatever byte a fixed cut falls on; the same for
// the cards read from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/utf8.hpp"
#include "dav/content_lines.hpp"
#include "dav/vcard_contacts.hpp"

namespace {

void check(bool input_valid, std::string_view text) {
  if (input_valid && !tarvion::utf8_valid(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool valid = tarvion::utf8_valid(text);
  for (const std::string& line : tarvion::unfold_content_lines(text)) {
    check(valid, line);
    auto parsed = tarvion::parse_content_line(line);
    if (!parsed) continue;
    check(valid, parsed->name);
    check(valid, parsed->params);
    check(valid, parsed->value);
    check(valid, tarvion::unescape_text_value(parsed->value));
    auto when = tarvion::parse_ical_datetime(parsed->params, parsed->value);
    check(valid, when.date);
    if (when.time) check(valid, *when.time);
    if (when.time && when.all_day) std::abort();
  }
  // Cards, quoted-printable and charsets decoded: valid UTF-8 in gives valid UTF-8 out.
  for (const auto& card : tarvion::read_vcards(text))
    for (const std::string* field : {&card.uid, &card.name, &card.email, &card.phone, &card.company, &card.position})
      check(valid, *field);
  return 0;
}
