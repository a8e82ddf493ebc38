/*
 * Pins down the base64 functions with fixed pairs of input and output. The strict decoder must
 * refuse whatever is not canonical, the lenient one must still get bytes out of damaged input, and
 * the encoders are checked in both alphabets.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

TEST(Base64Strict, DecodesCanonicalAndRefusesTheRest) {
  EXPECT_EQ(base64_decode_strict(""), "");
  EXPECT_EQ(base64_decode_strict("aGVsbG8="), "hello");
  EXPECT_EQ(base64_decode_strict("aGVsbA=="), "hell");
  // The length is given because the bytes start with a zero, which would end a plain literal at
  // once.
  EXPECT_EQ(base64_decode_strict("AAECAw=="), std::string("\0\1\2\3", 4));
  // Two of these fail just on unused bits: in "aGVsbG9=" the 9 is 61, binary 111101, and its last
  // two bits belong to no byte, whereas 8 is 60 and leaves them zero.
  for (const char* bad : {"aGVsbG8", "aGVsbG8==", "aGV*bG8=", "aGVsbG9=", "aGVsbB==", "aGVs\nbG8=", "a===", "a"}) {
    auto got = base64_decode_strict(bad);
    ASSERT_FALSE(got) << bad;
    // The check without the bytes finds the same fault.
    auto checked = base64_check_strict(bad);
    // The check answers with the fault, so a value here means refused, the reverse of the
    // decoder's result.
    ASSERT_TRUE(checked) << bad;
    EXPECT_EQ(checked->text, got.error().text) << bad;
  }
  for (const char* good : {"", "aGVsbG8=", "aGVsbA==", "AAECAw=="}) EXPECT_FALSE(base64_check_strict(good)) << good;
  EXPECT_EQ(base64_decode_strict("aGV*bG8=").error().text, "Invalid symbol 42, offset 3.");
}

// What senders put in encoded words: padding missing, line breaks and stray characters
// inside, a trailing lone symbol, unused bits not cleared. Everything up to the first "="
// counts.
TEST(Base64Lenient, ReadsWhatSendersWrite) {
  for (auto [in, out] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"", ""}, {"aGVsbG8=", "hello"}, {"aGVsbG8", "hello"}, {"aGVs\r\n bG8=", "hello"},
           {"aGVs*bG8", "hello"}, {"aGVsbG9", "hello"}, {"aGVsbB", "hell"}, {"aGVsbGh", "hell" "h"},
           {"aGVsa", "hel"}, {"aGVsbA==bG8=", "hell"}, {"=aGVs", ""}, {"***", ""}})
    EXPECT_EQ(base64_decode_lenient(in), out) << in;
}

TEST(Base64Encode, PadsAndRoundTrips) {
  for (auto [in, out] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"jana:tajné", "amFuYTp0YWpuw6k="}}) {
    EXPECT_EQ(base64_encode(in), out) << in;
    EXPECT_EQ(base64_decode_strict(out), in);
  }
  std::string all;
  // 256 bytes are 85 groups of three and one left over, so this also passes through the two-sign
  // padding.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(base64_decode_strict(base64_encode(all)), all);
}

TEST(Base64Encode, UrlSafeWithoutPadding) {
  // These bytes split into the six-bit values 62, 63, 62, 63, the two symbols in which the
  // alphabets differ.
  EXPECT_EQ(base64_encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
  EXPECT_EQ(base64url_encode_nopad(std::string("\xfb\xff\xbf", 3)), "-_-_");
  EXPECT_EQ(base64url_encode_nopad("hell"), "aGVsbA");
  EXPECT_EQ(base64url_encode_nopad(""), "");
}

}  // namespace
}  // namespace tarvion
