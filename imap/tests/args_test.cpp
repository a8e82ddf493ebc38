/*
 * Pins down which characters the argument checks refuse or escape, which strings have to travel as
 * literals, how strict base64 decoding is, and the wording of the library's errors. The checks
 * answer either the string itself or an error holding the offending character, so accepted input
 * is compared by value and refused input by its error.
 */
#include <gtest/gtest.h>

#include "tarvion/imap/args.hpp"
#include "tarvion/imap/base64.hpp"

namespace tarvion::imap {
namespace {

// Quotes and backslashes get a backslash in front, and UTF-8 passes unchanged. With two bad
// characters, the first one is reported.
TEST(Arguments, Quote) {
  EXPECT_EQ(*quote_imap_argument("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(*quote_imap_argument("Odložené"), "\"Odložené\"");
  auto bad = quote_imap_argument("x\ny\rz");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().character, '\n');
}

TEST(Arguments, RejectionsNameTheCharacter) {
  struct Row {
    ImapResult<std::string> got;
    const char* text;
  } rows[] = {
      {reject_whitespace_argument("1,2 3"), "Invalid character in input: ' '"},
      {reject_whitespace_argument("1\f"), "Invalid character in input: '\\u{c}'"},
      {reject_whitespace_argument("1\t"), "Invalid character in input: '\\t'"},
      {reject_line_break_argument("(UID)\r"), "Invalid character in input: '\\r'"},
      {reject_line_break_argument("a\nb"), "Invalid character in input: '\\n'"},
  };
  for (const auto& r : rows) {
    ASSERT_FALSE(r.got);
    EXPECT_EQ(imap_error_text(r.got.error()), r.text);
  }
  // A vertical tab is not whitespace to this check, although a form feed is.
  EXPECT_EQ(*reject_whitespace_argument("1:5\v"), "1:5\v");
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL; a plain C string would end there and
  // "INBOX" would pass.
  for (std::string bad : {"INBOX\0x"s, "a\x01"s, "a\tb"s, "a\x7f"s, "a\x1f"s}) {
    EXPECT_FALSE(quote_imap_argument(bad)) << bad;
    EXPECT_FALSE(reject_control_argument(bad)) << bad;
  }
  EXPECT_EQ(quote_imap_argument("INBOX\0x"s).error().character, '\0');
  EXPECT_EQ(*reject_control_argument("Odložené priečinky"), "Odložené priečinky");
  EXPECT_FALSE(reject_unsendable_argument("a\0b"s));
  // This check refuses NUL but lets spaces and tabs through, unlike the whitespace and control
  // checks.
  EXPECT_EQ(*reject_unsendable_argument("1 2\t3"), "1 2\t3");
  EXPECT_EQ(*reject_line_break_argument("(UID FLAGS)"), "(UID FLAGS)");
}

TEST(Arguments, LiteralsForEightBitAndNul) {
  EXPECT_FALSE(needs_literal("plain ascii \"quoted\""));
  EXPECT_TRUE(needs_literal("heslo-č"));
  // The explicit length of 3 carries the NUL into the view.
  EXPECT_TRUE(needs_literal(std::string_view("a\0b", 3)));
}

TEST(Base64, RoundTripAndStrictness) {
  // Lengths 0 to 6 go twice through the padding cases: one byte over a multiple of three gives
  // "==", two give "=".
  const char* plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
  const char* coded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(base64_encode(plain[i]), coded[i]);
    EXPECT_EQ(*base64_decode(coded[i]), plain[i]);
  }
  // Refused are short or misplaced padding, data after it, a line break, and "Zh==", whose last
  // digit has non-zero bits that belong to no byte; "f" encodes as "Zg==".
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zh==", "Zm9v\n", "Zm=v"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(ImapErrorTexts, Table) {
  // Parse errors have a fixed text that leaves out the offending input, while Io, Bad and No
  // errors show theirs.
  struct Row {
    ImapLibError e;
    const char* text;
  } rows[] = {
      {{ImapErrorKind::Io, "Connection reset by peer (os error 104)"}, "Connection reset by peer (os error 104)"},
      {{ImapErrorKind::Bad, "junk"}, "Bad Response: junk"},
      {{ImapErrorKind::No, "no explanation given"}, "No Response: no explanation given"},
      {{ImapErrorKind::ConnectionLost}, "Connection Lost"},
      {{ImapErrorKind::ParseInvalid, "xx"}, "Unable to parse status response"},
      {{ImapErrorKind::ParseUnexpected, "* 1 FETCH ()"}, "Encountered unexpected parse response"},
      {{ImapErrorKind::ParseAuthentication, "+ x"}, "Unable to parse authentication response"},
      {{ImapErrorKind::ParseDataNotUtf8, "\xff"}, "Unable to parse data as UTF-8 text"},
      {validate_error(' '), "Invalid character in input: ' '"},
      {{ImapErrorKind::Append}, "Could not append mail to mailbox"},
  };
  for (const auto& r : rows) EXPECT_EQ(imap_error_text(r.e), r.text);
}

}  // namespace
}  // namespace tarvion::imap
