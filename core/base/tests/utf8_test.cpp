#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"

namespace tarvion {
namespace {

// A fault is found at its very byte wherever it stands in a run of ASCII, whatever the run's
// length and the fault's neighbours; text without one is valid to its end.
TEST(Utf8Validate, FindsEachFaultWhereverItStandsAmongAscii) {
  struct Fault {
    std::string bytes;
    Utf8Fault fault;
  } faults[] = {
      {"\x80", Utf8Fault::Invalid},
      {"\xff", Utf8Fault::Invalid},
      {"\xc0\xaf", Utf8Fault::Invalid},
      {"\xed\xa0\x80", Utf8Fault::Invalid},
      {"\xf4\x90\x80\x80", Utf8Fault::Invalid},
      {"\xc3(", Utf8Fault::Invalid},
      {"\xdf\xc0", Utf8Fault::Invalid},
      {"\xc1\xbf", Utf8Fault::Invalid},
      {"\xc3", Utf8Fault::Incomplete},
      {"\xe2\x82", Utf8Fault::Incomplete},
  };
  const std::string valid[] = {"", "\xc3\xa1", "\xc2\x80", "\xdf\xbf", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  for (size_t before = 0; before <= 20; ++before)
    for (size_t after = 0; after <= 20; ++after) {
      for (const std::string& v : valid) {
        const std::string text = std::string(before, 'a') + v + std::string(after, 'b');
        size_t up_to = 12345;
        EXPECT_EQ(utf8_validate(text, up_to), Utf8Fault::None) << before << "+" << after;
        EXPECT_EQ(up_to, text.size());
      }
      for (const Fault& f : faults) {
        // An incomplete sequence is one only at the end; inside text it is invalid.
        const Utf8Fault expected = after == 0 ? f.fault : Utf8Fault::Invalid;
        const std::string text = std::string(before, 'a') + f.bytes + std::string(after, 'b');
        size_t up_to = 12345;
        EXPECT_EQ(utf8_validate(text, up_to), expected) << before << "+" << after;
        EXPECT_EQ(up_to, before) << before << "+" << after;
        // A second fault further on leaves the first one found.
        size_t again = 12345;
        (void)utf8_validate(text + "\xff", again);
        EXPECT_EQ(again, before);
      }
    }
}

// A prefix ends at a character's boundary, a fault counting as one character whatever its
// length, and a text of no more characters than asked for is whole.
TEST(Utf8Prefix, CountsCharactersAndFaults) {
  const struct {
    std::string text;
    size_t chars;
    std::string prefix;
  } cases[] = {
      {"", 0, ""},
      {"", 4, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"\xc3\xa1\xc3\xa1\xc3\xa1", 2, "\xc3\xa1\xc3\xa1"},
      {"\xc3\xa1\xc3\xa1\xc3\xa1", 3, "\xc3\xa1\xc3\xa1\xc3\xa1"},
      {"\xc3\xa1\xc3\xa1\xc3\xa1", 5, "\xc3\xa1\xc3\xa1\xc3\xa1"},
      {"\xe2\x82\xac\xf0\x9f\x98\x80x", 2, "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xff\xfe!b", 2, "\xff\xfe"},
      {"\xe2\x82!b", 1, "\xe2\x82"},
      {"ab\xe2\x82", 3, "ab\xe2\x82"},
      {"ab\xf0\x9f\x98", 3, "ab\xf0\x9f\x98"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.chars), c.prefix) << c.text << " " << c.chars;
}

}  // namespace
}  // namespace tarvion
