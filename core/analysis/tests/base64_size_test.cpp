#include <glib.h>
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/base64_size.hpp"
#include "analysis/mime_message.hpp"
#include "analysis/sprava.hpp"

namespace tarvion {
namespace {

std::string base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

// The base64 as mail programs write it: lines of `width` characters, CRLF between them.
std::string in_lines(std::string_view encoded, size_t width) {
  std::string out;
  for (size_t at = 0; at < encoded.size(); at += width) out.append(encoded.substr(at, width)).append("\r\n");
  return out;
}

// A message whose attachment carries `body` as its base64, inside a multipart or as the
// message's only part.
std::string with_attachment(const std::string& body, bool alone) {
  const std::string fields =
      "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"f.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n";
  const std::string head = "From: a@b.sk\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
  if (alone) return head + fields + body;
  return head +
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nText\r\n--b\r\n" +
         fields + body + "\r\n--b--\r\n";
}

// The attachment's size as GMime's decoder makes it: the whole content decoded.
uint64_t size_by_decoding(const std::string& raw, bool alone) {
  MimeMessage m = parse_mime_message(raw);
  GMimeObject* part = g_mime_message_get_mime_part(m.get());
  if (!alone) part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 1);
  return decoded_content(part).size();
}

void expect_listed_as_decoded(const std::string& body, const std::string& label) {
  for (bool alone : {false, true}) {
    const std::string raw = with_attachment(body, alone);
    const MessageDetail d = parse_message_detail(1, raw, TrustedServers{});
    ASSERT_EQ(d.attachments.size(), 1u) << label;
    EXPECT_EQ(d.attachments[0].size, size_by_decoding(raw, alone)) << label << (alone ? " alone" : " in a multipart");
  }
}

// An attachment's listed size is the one decoding it gives, whether the base64 is well
// formed (counted without decoding) or broken in any way a sender may break it (decoded).
TEST(AttachmentSize, IsWhatDecodingTheBase64Gives) {
  const std::string pdf = base64("%PDF-1.4 obsah faktúry\x01\x02\xff");
  struct Case {
    std::string body;
    bool counted;  // well formed: the size is counted off the text
  } cases[] = {
      {"", true},
      {"\r\n", true},
      {"QQ==", true},
      {"QUI=", true},
      {"QUJD", true},
      {in_lines(pdf, 76), true},
      {in_lines(pdf, 4), true},
      {in_lines(pdf, 1), true},
      {"QUJD\r\n\r\n\r\nREVG\r\n", true},
      {" QUJD\tREVG \r\n", true},
      {"QUJDRA==\r\n\r\n", true},
      {"QUJDRA==  \r\n", true},
      {"QUJDRA= =", true},
      {"QUJDRA=\r\n=", true},
      {"QUJDRA=", false},
      {"QUJDRA===", false},
      {"QUJDR===", false},
      {"QUJDRA", false},
      {"QUJDR", false},
      {"Q", false},
      {"=", false},
      {"==", false},
      {"====", false},
      {"QUI=QUJD", false},
      {"QQ==QQ==", false},
      {"QU=JD", false},
      {"QUJD!REVG", false},
      {"QUJD-REVG", false},
      {"QUJD.REVG", false},
      {"QUJD*", false},
      {"QUJD\x80", false},
      {std::string("QUJD\0REVG", 9), false},
      {"QUJD\vREVG", false},
      {"QUJD\fREVG", false},
      {"QUJD_REVG", false},
      {"QUJD,REVG", false},
      {"qujd", true},
      {"++//", true},
      {"-_-_", false},
      {"QUJDRA==\r\n--", false},
      {"QUJD REVG RA", false},
      {in_lines(pdf, 76) + "=", false},
      {in_lines(pdf.substr(0, pdf.size() - 1), 76), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(well_formed_base64_size(c.body).has_value(), c.counted) << c.body;
    expect_listed_as_decoded(c.body, c.body);
  }

  // Encoded bytes of every length, in lines of any width, then broken by one edit.
  std::mt19937 rng(11);
  const std::string edits[] = {
      "=", "==", "!", "A", "AB", "ABC", " ", "\r\n", "\t", "-", "\x80", "=A", std::string(1, '\0')};
  for (int n = 0; n < 400; ++n) {
    std::string bytes(rng() % 200, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    std::string body = in_lines(base64(bytes), 1 + rng() % 80);
    if (n % 2) {
      const size_t at = rng() % (body.size() + 1);
      if (rng() % 3 == 0 && at < body.size())
        body.erase(at, 1);
      else
        body.insert(at, edits[rng() % std::size(edits)]);
    }
    expect_listed_as_decoded(body, "case " + std::to_string(n));
  }
}

// Long text is counted sixteen bytes at a time: runs of blanks longer than a lane counts, and
// one stray character at any place of a long text (near a step's edge, in the last bytes),
// give what decoding gives.
TEST(AttachmentSize, LongTextAndLongBlankRunsAreCountedAsDecoded) {
  std::mt19937 rng(3);
  std::string bytes(60000, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  const std::string text = in_lines(base64(bytes), 76);
  const std::string blanks(9000, ' ');
  expect_listed_as_decoded(text, "long text");
  expect_listed_as_decoded(blanks + text, "after blanks");
  expect_listed_as_decoded("QUJD" + blanks + "REVG" + std::string(5000, '\n') + text, "blank runs between");
  for (const size_t at : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{4079}, size_t{4080}, size_t{4081},
                          text.size() / 2, text.size() - 20, text.size() - 17, text.size() - 3}) {
    std::string broken = text;
    broken[at] = '!';
    expect_listed_as_decoded(broken, "stray at " + std::to_string(at));
  }
}

}  // namespace
}  // namespace tarvion
