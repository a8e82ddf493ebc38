#include <gtest/gtest.h>

#include "analysis/encoded_words.hpp"
#include "analysis/mime_message.hpp"
#include "analysis/sprava.hpp"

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

}  // namespace
}  // namespace tarvion
