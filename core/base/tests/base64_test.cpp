#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(Base64Strict, DecodesCanonicalAndRefusesTheRest) {
  EXPECT_EQ(base64_decode_strict(""), "");
  EXPECT_EQ(base64_decode_strict("aGVsbG8="), "hello");
  EXPECT_EQ(base64_decode_strict("aGVsbA=="), "hell");
  EXPECT_EQ(base64_decode_strict("AAECAw=="), std::string("\0\1\2\3", 4));
  for (const char* bad : {"aGVsbG8", "aGVsbG8==", "aGV*bG8=", "aGVsbG9=", "aGVsbB==", "aGVs\nbG8=", "a===", "a"}) {
    auto got = base64_decode_strict(bad);
    EXPECT_FALSE(got) << bad;
  }
  EXPECT_EQ(base64_decode_strict("aGV*bG8=").error().text, "Invalid symbol 42, offset 3.");
}

TEST(Base64Encode, PadsTheLastGroupAndRoundTrips) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("hell"), "aGVsbA==");
  EXPECT_EQ(base64_encode("hello"), "aGVsbG8=");
  EXPECT_EQ(base64_encode(std::string("\0\xff\xfe", 3)), "AP/+");
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const std::string text = base64_encode(bytes);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(base64_decode_strict(text), bytes);
}

}  // namespace
}  // namespace tarvion
