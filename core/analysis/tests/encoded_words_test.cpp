#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/encoded_words.hpp"
#include "analysis/gmime_setup.hpp"
#include "analysis/mime_message.hpp"
#include "analysis/sprava.hpp"
#include "base/gobject_ptr.hpp"
#include "base/utf8.hpp"

namespace tarvion {
namespace {

TEST(EncodedWords, DecodedWordByWord) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      // Padded Base64 followed by another word: both words, no blank between them.
      {"=?utf-8?b?YQ==?= =?utf-8?b?Yg==?=", "ab"},
      {"=?utf-8?B?UHJlaMS+YWQgw7psb2gg4oCTIHQ=?=\r\n =?utf-8?B?w73FvmRlxYggNw==?=", "Prehľad úloh – týždeň 7"},
      // "ž" (C5 BE) split across two Base64 words.
      {"=?utf-8?b?xQ==?= =?utf-8?b?vg==?=", "ž"},
      // ... and across two Q words.
      {"=?UTF-8?Q?=C5?=\t=?UTF-8?Q?=BEltý?=", "žltý"},
      // Each word its own charset and encoding.
      {"=?iso-8859-2?q?=B5ubica?= =?utf-8?b?IMWgdGV0aW5h?=", "ľubica Štetina"},
      {"=?windows-1250?Q?Pr=EDloha_=E8._2?=", "Príloha č. 2"},
      // Blanks between a word and plain text stay; a language suffix is ignored.
      {"Re: =?utf-8*sk?q?=C3=9Aloha?= hotová", "Re: Úloha hotová"},
      {"  Obyčajný text  ", "Obyčajný text"},
      // Undeclared 8-bit text that is not UTF-8 reads as windows-1250.
      {"\xe8\x61j", "čaj"},
      // Not encoded words: left as they stand.
      {"=?utf-8?x?abc?= a =?", "=?utf-8?x?abc?= a =?"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_encoded_words(c.raw), c.text) << c.raw;
}

TEST(EncodedWords, NamesOfAddressListsReadWhole) {
  struct Case {
    const char* raw;
    const char* name;
    const char* address;
  } cases[] = {
      {"=?utf-8?b?SsOhbg==?= =?utf-8?b?IE5vdsOhaw==?= <jan@posta.sk>", "Ján Novák", "jan@posta.sk"},
      {"\"=?utf-8?q?Eva_=C5=BD.?=\" <eva@posta.sk>", "Eva Ž.", "eva@posta.sk"},
      {"=?utf-8?q?Novak=2C_J=22an?= <j@x.sk>", "Novak, J\"an", "j@x.sk"},
      {"plain@posta.sk (=?utf-8?q?koment=C3=A1r?=)", "", "plain@posta.sk"},
  };
  for (const Case& c : cases) {
    FromAddress from = parse_from_value(c.raw);
    EXPECT_EQ(from.address, c.address) << c.raw;
    if (*c.name) {
      EXPECT_EQ(from.name, c.name) << c.raw;
    }
  }
}

TEST(EncodedWords, MessageHeadersUseTheSameDecoder) {
  std::string raw =
      "From: =?utf-8?b?SsOhbg==?= =?utf-8?b?IE5vdsOhaw==?= <jan@posta.sk>\r\n"
      "To: =?utf-8?b?RXZh?= =?utf-8?b?IEs=?= <eva@posta.sk>\r\n"
      "Subject: =?utf-8?b?UHJlaMS+YWQgw7psb2gg4oCTIHQ=?=\r\n =?utf-8?B?w73FvmRlxYggNw==?=\r\n"
      "Message-ID: <a@b>\r\n"
      "\r\n"
      "text\r\n";
  MessageDetail d = parse_message_detail(1, raw, {});
  EXPECT_EQ(d.subject, "Prehľad úloh – týždeň 7");
  EXPECT_EQ(d.from, "Ján Novák <jan@posta.sk>");
  EXPECT_EQ(d.to, "Eva K <eva@posta.sk>");
  EXPECT_EQ(parse_from_address(std::string_view("From: =?utf-8?b?SsOhbg==?= =?utf-8?b?IE5vdsOhaw==?= <jan@posta.sk>")).name,
            "Ján Novák");
}

// Converters are kept between calls: each conversion reads as one made by GLib with a
// converter of its own, whatever came before it (a conversion that failed inside a shift
// state, more charsets than are kept open, names the C library does not know).
TEST(EncodedWords, EachConversionAsIfItsConverterWereNew) {
  ensure_gmime();
  auto fresh = [](std::string_view bytes, const char* charset) {
    const char* name = g_mime_charset_iconv_name(charset);
    gsize written = 0;
    GCharPtr out(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name ? name : charset, nullptr,
                           &written, nullptr));
    return out ? utf8_lossy(std::string_view(out.get(), written)) : utf8_lossy(bytes);
  };
  struct Step {
    const char* charset;
    std::string bytes;
  };
  std::vector<Step> steps = {
      // Into the two-byte set and cut short, then plain letters: read as letters.
      {"iso-2022-jp", "\x1b$B\x24\x33\x24"},
      {"iso-2022-jp", "abcd"},
      {"iso-2022-jp", "\x1b$B\x24\x33\x1b(B"},
      {"iso-2022-jp", "\x1b$B\xff\xff"},
      {"iso-2022-jp", "defg"},
      {"utf-16le", "a\x00b"},
      {"utf-16le", "c\x00"},
      {"x-no-such-charset", "abc\xe1"},
      {"x-no-such-charset", "abc"},
  };
  // More charsets than stay open, twice over, the first of them again at the end.
  for (int round = 0; round < 2; ++round)
    for (const char* cs :
         {"iso-8859-2", "windows-1250", "koi8-r",       "iso-8859-7",   "shift_jis",  "euc-kr",      "gb2312",
          "big5",       "iso-8859-5",   "windows-1251", "windows-1252", "iso-8859-1", "iso-8859-15", "windows-1257",
          "cp866",      "euc-jp",       "iso-8859-9",   "windows-1253", "tis-620",    "koi8-u"})
      steps.push_back({cs, "\xa9\xb5\xe8\xc1\x61"});
  steps.push_back({"iso-2022-jp", "\x1b$B\x24\x33"});
  steps.push_back({"iso-2022-jp", "wxyz"});
  for (const Step& s : steps) EXPECT_EQ(charset_to_utf8(s.bytes, s.charset), fresh(s.bytes, s.charset)) << s.charset;
}

}  // namespace
}  // namespace tarvion
