// What the reader is sent for a message, pinned byte for byte on real kinds of mail: HTML,
// attachments and carried messages, names and subjects in many scripts and charsets, encoded
// words, receipts, a sender beside the author, bytes that are no message. A change of how a
// message is parsed, decoded or allocated must leave every answer as it was; a change meant to
// alter what the reader shows updates these pins with it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "analysis/sprava.hpp"
#include "base/sha256.hpp"

namespace tarvion {
// Named: the unity build joins this file with other tests of the folder.
namespace reader_json_pins {
namespace {

const TrustedServers kServers{{"mx.google.com", "posta.sk"}};

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/analysis/tests/data/eml/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Attachments named in five scripts, each way a name travels: RFC 2231 with a charset and
// continuations, encoded words in the name parameter, raw UTF-8.
const char kNamedAttachments[] =
    "From: =?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= <ivan@example.ru>\r\n"
    "To: =?ISO-8859-2?Q?J=E1n_Nov=E1k?= <jan@posta.sk>, \"Ευα\" <eva@example.gr>\r\n"
    "Cc: =?UTF-8?B?5byg5Lyf?= <zhang@example.cn>\r\n"
    "Subject: =?UTF-8?Q?Pr=C3=ADlohy_=E2=80=93_?= =?KOI8-R?B?8NLJzM/Wxc7J0Q==?=\r\n"
    "Date: Tue, 15 Dec 2026 12:30:05 +0100\r\n"
    "Message-ID: <prilohy@example.ru>\r\n"
    "References: <a@example.ru> <b@example.ru>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"hr\"\r\n\r\n"
    "--hr\r\nContent-Type: text/plain; charset=windows-1250\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Dobr=FD de=F2, pos=F9lam pr=EDlohy.\r\n"
    "--hr\r\nContent-Type: application/pdf\r\n"
    "Content-Disposition: attachment; filename*0*=UTF-8''%D0%94%D0%BE%D0%B3%D0%BE; "
    "filename*1*=%D0%B2%D0%BE%D1%80.pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcOkw7zDtsOfCg==\r\n"
    "--hr\r\nContent-Type: image/png; name=\"=?UTF-8?B?5Zu+54mHLnBuZw==?=\"\r\n"
    "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
    "--hr\r\nContent-Type: text/csv; charset=utf-8\r\n"
    "Content-Disposition: attachment; filename=\"\xd9\x85\xd9\x84\xd9\x81.csv\"\r\n\r\na;b\r\n1;2\r\n"
    "--hr\r\nContent-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename=\"=?ISO-8859-7?Q?=C1=F1=F7=E5=DF=EF?=.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n"
    "--hr--\r\n";

// HTML alone in quoted-printable, an image it names by Content-ID, a receipt asked for, a
// sender who is not the author, a Japanese subject in Shift_JIS.
const char kHtmlRelated[] =
    "From: Obchod <novinky@obchod.sk>\r\n"
    "Sender: rozosielanie@posta.sk\r\n"
    "To: jan@posta.sk\r\n"
    "Subject: =?Shift_JIS?B?grGC8YLJgr+CzQ==?= akcia\r\n"
    "Date: 1 Dec 2026 08:00:00 -0500\r\n"
    "Disposition-Notification-To: <potvrdenie@obchod.sk>\r\n"
    "Reply-To: Podpora <podpora@obchod.sk>\r\n"
    "Content-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
    "--rel\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "<html><body><p>Zlava =E2=80=93 <b>50 %</b></p><img src=3D\"cid:logo@obchod\"></body></html>\r\n"
    "--rel\r\nContent-Type: image/gif\r\nContent-ID: <logo@obchod>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "R0lGODlhAQABAAAAACw=\r\n"
    "--rel--\r\n";

// A forwarded message carried whole, its own parts inside; a group as the author.
const char kCarried[] =
    "From: Tim: Eva Mala <eva@posta.sk>;\r\n"
    "To: jan@posta.sk\r\n"
    "Subject: Fwd: =?UTF-8?B?16nXnNeV150=?=\r\n"
    "Date: Wed, 2 Dec 2026 10:00:00 +0000\r\n"
    "In-Reply-To: <povodna@posta.sk>\r\n"
    "Return-Receipt-To: eva@posta.sk\r\n"
    "Content-Type: multipart/mixed; boundary=\"out\"\r\n\r\n"
    "--out\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPosielam ďalej.\r\n"
    "--out\r\nContent-Type: message/rfc822\r\n\r\n"
    "From: Dávid <david@example.il>\r\nSubject: =?UTF-8?B?16nXnNeV150=?=\r\n"
    "Content-Type: multipart/alternative; boundary=\"in\"\r\n\r\n"
    "--in\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nשלום\r\n"
    "--in\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p dir=rtl>שלום</p>\r\n"
    "--in--\r\n"
    "--out--\r\n";

// Unmarked UTF-16 text, and undeclared 8-bit header text in the Central European code page.
const char kUtf16[] =
    "From: \xc8\x61\x63\x6b\x61 <cacka@posta.sk>\r\n"
    "Subject: Pozn\xe1mka\r\n"
    "Content-Type: text/plain; charset=utf-16\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\n"
    "AGEAaABvAGoAIAEN\r\n";

// Senders at look-alike and international domains, written raw, as ACE labels and in capitals.
std::string from_domain(const std::string& from) {
  return "From: " + from + "\r\nTo: jan@posta.sk\r\nSubject: Ucet\r\nContent-Type: text/plain\r\n\r\nOverte ucet.\r\n";
}

struct Case {
  const char* name;
  std::string raw;
  const char* digest;  // of the reader's JSON text
};

TEST(ReaderJsonPins, AnswersStayByteForByte) {
  const Case cases[] = {
      {"alternative.eml", fixture("alternative.eml"),
       "843a3db94039b0541dc0558f89ac2efe37144bc6e3037609a4cf748af292dd4f"},
      {"arc.eml", fixture("arc.eml"), "c94947541cad4f291b78d5be656fb9e249c139242a1226892e9f21603baee386"},
      {"mixed.eml", fixture("mixed.eml"), "e9d5f5abb795a5621b224f052f9e5f60e74750617e07004b3934ce723e8e37b8"},
      {"received_spf.eml", fixture("received_spf.eml"),
       "ecdaa5423d1de31fb011b23d37b952f920cc9fe0bf3f4528936689fc96b27c1f"},
      {"related.eml", fixture("related.eml"), "4d439c1f7e5af0397247b1edca63be79004abbe4277f674538ea31a7b8496f9f"},
      {"named attachments", kNamedAttachments, "856b5a733d6254650d2609022269a55c421536ee498d8225a9e4c381cdfcdded"},
      {"html and an inline image", kHtmlRelated, "a54991342ebc5ae1b304249b43428bbfc0d0fda55ae3523bcfd089316ba060f4"},
      {"a carried message", kCarried, "62b7c6f058142d380af3111291c66442a47155fee5eafd6e11994a5da0a971a6"},
      {"utf-16 text", std::string(kUtf16, sizeof kUtf16 - 1),
       "555e1376184e12561640a79f6baabb6af079bd4c1a3238f30ccb71a43e67923f"},
      {"a look-alike domain", from_domain("Podpora <podpora@p\xd0\xb0ypal.com>"),
       "244d31d70c12606147936f1da36a3c84577a5146f9e30008f6b6f26420e288b0"},
      {"the same as an ACE label", from_domain("Podpora <podpora@xn--pypal-4ve.com>"),
       "f62f8af070c6b4dba0752e02781561360d33ce9d977bb0ce4a5d2ef629876c7a"},
      {"an international domain", from_domain("Banka <info@xn--80ab2al.xn--p1ai>"),
       "e109dc97422d6d174e2552a82b6035c553e6feb7fd19b449d599c122db19fa50"},
      {"a domain in capitals", from_domain("Banka <INFO@BANKA.SK>"),
       "9f4ba05434dacb9665cba9ecbf7a1b4f4bf9ac89eb69fdf4a8354dae4fbd244d"},
      {"no header block", "\x01\x02 bez hlavi\xc4\x8diek",
       "7fbe8fb803782f5c94109c508c1de25a37d78aff5bbd5173dfac7b8d49b533d6"},
  };
  for (const Case& c : cases) {
    const MessageDetail d = parse_message_detail(7, c.raw, kServers);
    std::string text = nlohmann::ordered_json(d).dump();
    // The images the HTML names go to the reader beside it, not in the JSON.
    for (const InlinePart& p : d.inline_parts) text += "\n" + p.cid + " " + p.mime + " " + sha256_hex(p.bytes);
    EXPECT_EQ(sha256_hex(text), c.digest) << c.name << "\n" << text;
  }
}

}  // namespace
}  // namespace reader_json_pins
}  // namespace tarvion
