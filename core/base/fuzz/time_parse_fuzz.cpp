// Fuzz target: reading RFC 3339 time stamps. Any text either reads or is refused with one of
// the four descriptions; an instant that reads and lies in years 1 to 9999 is written in the
// program's form, which reads back to the same instant and is its own normal form. The
// input's first 12 bytes are also taken as an instant of their own: the program's form of
// any instant in range reads back to it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/fuzz/fuzz_check.hpp"
#include "base/time_parse.hpp"

namespace {

using namespace tarvion;

bool same(UtcTime a, UtcTime b) { return a.seconds == b.seconds && a.nanos == b.nanos; }

// Written, read back: the same instant, and the text is already normal.
void check_written(UtcTime t) {
  auto text = rfc3339(t);
  if (!text) return;
  auto back = parse_rfc3339(*text);
  fuzz_check(back && same(*back, t));
  auto normal = normalized_time_text(*text);
  fuzz_check(normal && *normal == *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  auto t = parse_rfc3339(in);
  auto seconds = parse_rfc3339_seconds(in);
  auto normal = normalized_time_text(in);
  if (t) {
    fuzz_check(t->nanos < 1'000'000'000);
    fuzz_check(seconds && *seconds == t->seconds);
    auto written = rfc3339(*t);
    fuzz_check(written ? normal && *normal == *written : !normal && normal.error() == "input is out of range");
    check_written(*t);
  } else {
    fuzz_check(!seconds && !normal && normal.error() == t.error());
    fuzz_check(t.error() == "premature end of input" || t.error() == "input contains invalid characters" ||
               t.error() == "input is out of range" || t.error() == "trailing input");
  }

  if (size >= 12) {
    UtcTime raw;
    uint32_t nanos;
    std::memcpy(&raw.seconds, data, 8);
    std::memcpy(&nanos, data + 8, 4);
    raw.nanos = nanos % 1'000'000'000;
    fuzz_check(rfc3339(raw).has_value() == (raw.seconds >= -62135596800 && raw.seconds <= 253402300799));
    check_written(raw);
    // Raw bytes seldom land in the ten thousand years of the range: fold them in.
    uint64_t span = uint64_t{253402300799 + 62135596800 + 1};
    raw.seconds = -62135596800 + static_cast<int64_t>(static_cast<uint64_t>(raw.seconds) % span);
    fuzz_check(rfc3339(raw).has_value());
    check_written(raw);
  }
  return 0;
}
