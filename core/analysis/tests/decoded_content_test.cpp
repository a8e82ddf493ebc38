#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "analysis/mime_message.hpp"
#include "analysis/sprava.hpp"
#include "base/gobject_ptr.hpp"

namespace tarvion {
namespace {

// A message whose second part (or only part) carries `body` under `encoding`.
std::string with_body(const std::string& encoding, const std::string& body, bool alone) {
  const std::string fields = "Content-Type: text/plain; charset=utf-8\r\n" +
                             (encoding.empty() ? std::string() : "Content-Transfer-Encoding: " + encoding + "\r\n") +
                             "\r\n";
  const std::string head = "From: a@b.sk\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
  if (alone) return head + fields + body;
  return head +
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nText\r\n--b\r\n" +
         fields + body + "\r\n--b--\r\n";
}

// What GMime's own stream of decoding filters writes for the part's content.
std::string written_by_streams(GMimeObject* part) {
  GObjectPtr<GMimeStream> mem(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), mem.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

void expect_decoded_as_streams_write(const std::string& encoding, const std::string& body, const std::string& label) {
  for (bool alone : {false, true}) {
    MimeMessage m = parse_mime_message(with_body(encoding, body, alone));
    ASSERT_TRUE(m.get()) << label;
    GMimeObject* part = g_mime_message_get_mime_part(m.get());
    if (!alone) part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 1);
    ASSERT_TRUE(GMIME_IS_PART(part)) << label;
    EXPECT_EQ(decoded_content(part), written_by_streams(part))
        << label << " (" << encoding << (alone ? ", alone)" : ", in a multipart)");
  }
}

// A part's content reads as GMime's decoding streams write it, for every transfer encoding
// it is read in one step for, well formed or broken as senders break it.
TEST(DecodedContent, IsWhatGMimeStreamsWrite) {
  const std::string encodings[] = {
      "", "7bit", "8bit", "binary", "quoted-printable", "base64", "x-unknown", "QUOTED-PRINTABLE"};
  const std::string bodies[] = {
      "",
      "\r\n",
      "Dobr=C3=BD de=C5=88\r\n",
      "dobr=c3=bd de=c5=88",
      "soft=\r\nbreak=\nand bare LF\n",
      "trailing blanks   \r\nand tabs\t\t\r\n",
      "= \r\n=\t\r\n",
      "=",
      "==",
      "=A",
      "=ZZ=4",
      "end=",
      "end=4",
      "a=3D=3d=\r\n",
      "8-bit \xc3\xa1 \xff bytes",
      std::string("nul\0inside=00", 13),
      "lone \r carriage \r\r\n",
      "QUJDRA==\r\n",
      "QUJD!REVG\r\n=\r\n",
      "QUI",
      "line\r\n.\r\n--b\r\n",
      "=3D=3d=41=4a=4A=e1=E1=Ff=fF=00",
      "blanks before soft break   =\r\nand LF =\nand CR =\rx",
      "= 41 =4 1 =4\r\n =\r =\n\n",
      "tail escape =C3=A1",
      "tail soft break =\r\n",
      "=\r\n",
      "=\n",
      "=4",
  };
  for (const std::string& e : encodings)
    for (const std::string& b : bodies) expect_decoded_as_streams_write(e, b, b);

  // Longer text, past the streams' own 4 KB steps, with escapes, soft breaks and damage.
  std::mt19937 rng(5);
  const std::string pieces[] = {"=C3=A1", "=\r\n", "=",      "= ", " \r\n",    "\r\n",
                                "=3D",    "=e1",   "slovo ", "\t", "\xc5\xa1", "=X"};
  for (int n = 0; n < 60; ++n) {
    std::string body;
    const size_t target = rng() % 12000;
    while (body.size() < target) body += pieces[rng() % std::size(pieces)];
    expect_decoded_as_streams_write(n % 3 ? "quoted-printable" : "base64", body, "case " + std::to_string(n));
  }

  // Each kind of "=" at every place within a word of eight bytes and just before the end,
  // among bytes whose values lie next to its own or differ from it in the high bit alone.
  const std::string marks[] = {"=C3=A1", "=\r\n", "=\n", "=3D=3d", "=", "=4", "= \r\n"};
  const char neighbours[] = {'<', '>', '\xbd', '\xbc', '}', '\x1d'};
  for (size_t lead = 0; lead <= 17; ++lead)
    for (const std::string& mark : marks)
      for (size_t tail : {0, 1, 7, 8, 9}) {
        std::string body;
        for (size_t n = 0; n < lead; ++n) body += neighbours[n % std::size(neighbours)];
        body += mark + std::string(tail, '\xbd');
        expect_decoded_as_streams_write(
            "quoted-printable", body,
            std::to_string(lead) + " before " + mark + ", " + std::to_string(tail) + " after");
      }
}

}  // namespace
}  // namespace tarvion
