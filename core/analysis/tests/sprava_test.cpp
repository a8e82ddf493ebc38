/*
 * Feeds raw mail bytes to parse_message_detail and checks the record the reader gets: header
 * fields, bodies, attachments, inline images, sender checks and the JSON made from them. Whole
 * messages come from fixture files, while the tables build small ones in which a single header,
 * charset or nesting depth changes from case to case. Some tests go beneath that call, to
 * bound_mime_depth for the nesting limit and to GMime itself as the reference for decoded text.
 * The last one checks parse_from_address, which needs only a header block.
 */
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/html_clean.hpp"
#include "analysis/mime_depth.hpp"
#include "analysis/mime_message.hpp"
#include "analysis/sprava.hpp"
#include "base/ascii.hpp"
#include "base/gobject_ptr.hpp"
#include "base/utf8.hpp"

namespace tarvion {

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stand in tarvion
// itself and not in the unnamed namespace below. Without it a failed comparison of attachment
// lists would print raw bytes.
void PrintTo(const AttachmentInfo& a, std::ostream* os) {
  *os << "{" << a.name << ", " << a.mime << ", " << a.size << "}";
}

namespace {

// The receiving servers the fixtures were written by.
const TrustedServers kFixtureServers{{"mx.google.com", "posta.sk"}};

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/analysis/tests/data/eml/" + name,
                   std::ios::binary);
  std::stringstream ss;
  // A missing file gives an empty string here, not an error. It then parses to the record for
  // unreadable messages, so a wrong fixture name shows up as failed header checks.
  ss << in.rdbuf();
  return ss.str();
}

TEST(ParseMessage, AlternativeHeadersAndBodies) {
  MessageDetail d = parse_message_detail(42, fixture("alternative.eml"), kFixtureServers);
  // The uid is the caller's number, carried through to the record unchanged.
  EXPECT_EQ(d.uid, 42u);
  EXPECT_EQ(d.subject, "Zložené prísloviny");
  EXPECT_EQ(d.from, "Obchod Príklad <novinky@obchod.sk>");
  EXPECT_EQ(d.to, "jan@posta.sk, eva@posta.sk");
  EXPECT_EQ(d.cc, "Marián <marian@posta.sk>");
  EXPECT_EQ(d.date, "2026-12-15T12:30:05+00:00");
  EXPECT_EQ(d.text, "Dobrý deň, Ján");
  EXPECT_EQ(d.html, "<p>Dobrý deň, <b>Ján</b></p>");
  EXPECT_TRUE(d.attachments.empty());
  EXPECT_EQ(d.message_id, "<abc.123@obchod.sk>");
  EXPECT_EQ(d.in_reply_to, "<prev.1@posta.sk>");
  // Only the bare address is kept here, unlike from, which keeps the decoded display name beside
  // it.
  EXPECT_EQ(d.receipt_to, "novinky@obchod.sk");
  EXPECT_EQ(d.overenie.dmarc, "fail");
  EXPECT_EQ(d.overenie.spf, "fail");
  EXPECT_EQ(d.overenie.dkim, "none");
  EXPECT_EQ(d.overenie.zdroj, "mx.posta.sk");
  // DMARC and SPF both failed: only the DMARC warning.
  EXPECT_EQ(d.overenie.varovania,
            std::vector<std::string>{"Doména odosielateľa túto správu neoverila (DMARC)."});
}

TEST(ParseMessage, InlineImageIsNeitherBodyNorAttachment) {
  MessageDetail d = parse_message_detail(1, fixture("related.eml"), kFixtureServers);
  EXPECT_EQ(d.html, "<p><img src=\"cid:logo@firma\"></p>");
  // An unset text means the message has no plain body, which is not the same as an empty one.
  EXPECT_FALSE(d.text);
  EXPECT_TRUE(d.attachments.empty());
  // Kept for the reader's data: address, outside the JSON.
  ASSERT_EQ(d.inline_parts.size(), 1u);
  // The cid is stored without angle brackets, so it equals what follows "cid:" in the HTML above,
  // and the two can be matched directly.
  EXPECT_EQ(d.inline_parts[0].cid, "logo@firma");
  EXPECT_EQ(d.inline_parts[0].mime, "image/png");
  EXPECT_EQ(d.inline_parts[0].bytes.size(), 770u);
  EXPECT_EQ(d.date, "2026-06-01T13:00:00+00:00");
  // No authentication result is not a failed one: the source stays empty and no warning is raised.
  EXPECT_EQ(d.overenie.zdroj, "");
  EXPECT_TRUE(d.overenie.varovania.empty());
}

TEST(ParseMessage, MixedAttachmentsInOrder) {
  MessageDetail d = parse_message_detail(7, fixture("mixed.eml"), kFixtureServers);
  EXPECT_EQ(d.text, "Žltý kôň úpel ďábelské ódy");
  EXPECT_FALSE(d.html);
  EXPECT_EQ(d.date, "2026-03-02T00:30:00+00:00");
  std::vector<AttachmentInfo> want = {
      {"faktúra č.1.pdf", "application/pdf", 1009},
      {"poznamky.txt", "text/plain", 4},
      {"príloha", "application/octet-stream", 4},
      {"fotka žlá.jpg", "image/jpeg", 6},
  };
  // Comparing the whole vector checks order, count and every field at once, so an attachment moved
  // or listed twice fails too.
  EXPECT_EQ(d.attachments, want);
}

TEST(ParseMessage, ArcResultsFirstAndReplyTo) {
  MessageDetail d = parse_message_detail(3, fixture("arc.eml"), kFixtureServers);
  EXPECT_EQ(d.overenie.zdroj, "mx.google.com");
  EXPECT_EQ(d.overenie.dkim, "pass");
  // A neutral SPF result raises no warning of its own; the single one below is about Reply-To.
  EXPECT_EQ(d.overenie.spf, "neutral");
  EXPECT_EQ(d.overenie.reply_to, "podpora@firma-pomoc.com");
  EXPECT_EQ(d.reply_to, "podpora@firma-pomoc.com");
  // The flag and the warning go together, and the warning names the address in full, so the reader
  // sees where an answer would go.
  EXPECT_TRUE(d.overenie.nezhoda_reply_to);
  EXPECT_EQ(d.overenie.varovania,
            std::vector<std::string>{"Odpoveď by odišla na inú adresu: podpora@firma-pomoc.com"});
}

TEST(ParseMessage, ReceivedSpfAndDisplayNameAddress) {
  MessageDetail d = parse_message_detail(4, fixture("received_spf.eml"), kFixtureServers);
  // Softfail beside a passing DKIM raises no warning either: the only one expected below concerns
  // the display name.
  EXPECT_EQ(d.overenie.spf, "softfail");
  EXPECT_EQ(d.overenie.dkim, "pass");
  EXPECT_EQ(d.date, "");
  EXPECT_EQ(d.html, "<p>len html</p>\r\n");
  EXPECT_FALSE(d.text);
  EXPECT_EQ(d.overenie.meno_ina_adresa, "info@banka.sk");
  EXPECT_EQ(d.overenie.varovania,
            std::vector<std::string>{
                "Meno odosielateľa ukazuje adresu info@banka.sk, ale správa prišla z inej domény."});
}

TEST(ParseMessage, BytesWithoutHeadersStillGiveARecord) {
  for (std::string raw : {std::string(), std::string("hello world\n"),
                          std::string("\x01\x02\xff binary", 10), std::string("\r\n\r\nbody")}) {
    MessageDetail d = parse_message_detail(9, raw, kFixtureServers);
    // Only the start of the subject is fixed; the reason after the colon may differ from one input
    // to another.
    EXPECT_TRUE(d.subject.starts_with("(nerozobrateľná správa: ")) << raw;
    EXPECT_EQ(d.uid, 9u);
    EXPECT_FALSE(d.html);
    ASSERT_TRUE(d.text);
    // Ten bytes is the size of the third sample alone, the one with a byte that is not UTF-8. That
    // byte becomes U+FFFD while the control characters before it stay; the other samples come back
    // unchanged.
    EXPECT_EQ(*d.text, raw.size() == 10 ? "\x01\x02\uFFFD binary" : raw);
    EXPECT_TRUE(d.from.empty() && d.overenie.varovania.empty() && !d.overenie.nezhoda_reply_to);
  }
}

TEST(ParseMessage, PlainTextAttachmentAndSinglePart) {
  std::string raw =
      "From: a@b.sk\r\nSubject: x\r\nContent-Type: text/plain\r\n"
      "Content-Disposition: attachment\r\n\r\nobsah\r\n";
  MessageDetail d = parse_message_detail(1, raw, kFixtureServers);
  // The disposition outweighs the type: text marked as an attachment is not shown as the body,
  // even when it is all the message holds.
  EXPECT_FALSE(d.text);
  ASSERT_EQ(d.attachments.size(), 1u);
  // The name given to a part that brings none of its own.
  EXPECT_EQ(d.attachments[0].name, "príloha");
  EXPECT_EQ(d.attachments[0].mime, "text/plain");

  MessageDetail plain = parse_message_detail(1, "From: a@b.sk\r\n\r\nahoj\r\n", kFixtureServers);
  // A body that is the whole message keeps its final line end. Inside a multipart the line end
  // before a boundary belongs to the boundary, so the texts there come without it.
  EXPECT_EQ(plain.text, "ahoj\r\n");
  EXPECT_FALSE(plain.html);
}

// The shown name is the name the desktop will read: no invisible character hides its end.
TEST(ParseMessage, AttachmentNamesLoseInvisibleCharacters) {
  // The percent form puts an invisible character into a plain ASCII header: %E2%80%8B is U+200B,
  // %C2%AD the soft hyphen and %E2%81%A0 U+2060. The last name consists of nothing else, so once
  // it is removed the default name takes its place.
  struct Case {
    const char* disposition;
    const char* want;
  } cases[] = {
      {"attachment; filename*=UTF-8''spustac.desktop%E2%80%8B", "spustac.desktop"},
      {"attachment; filename*=UTF-8''skript.sh%C2%AD", "skript.sh"},
      {"attachment; filename*=UTF-8''%E2%81%A0", "príloha"},
  };
  for (const auto& c : cases) {
    std::string raw = std::string("From: a@b.sk\r\nContent-Type: application/octet-stream\r\nContent-Disposition: ") +
                      c.disposition + "\r\n\r\nobsah\r\n";
    MessageDetail d = parse_message_detail(1, raw, kFixtureServers);
    ASSERT_EQ(d.attachments.size(), 1u) << c.disposition;
    EXPECT_EQ(d.attachments[0].name, c.want) << c.disposition;
  }
}

// A message whose whole body is another message: the reader shows what it carries (its
// header fields as text, never as the sender) and lists it as a file that can be saved.
TEST(ParseMessage, CarriedMessageIsShownAndListed) {
  // Ends with the blank line that closes the outer header block, so whatever is appended starts
  // the carried message.
  const std::string outer =
      "From: Brana <brana@posta.sk>\r\nSubject: vonku\r\nMIME-Version: 1.0\r\n"
      "Content-Type: message/rfc822\r\n\r\n";
  struct Case {
    std::string inner;
    // The summary is written in the form of the carried body, and the other form stays unset. In
    // HTML the header values are escaped, so "<b>" in a name reads as text; in both, the date
    // stands as the sender wrote it and a missing field leaves its label with nothing after it.
    std::optional<std::string> text;
    std::optional<std::string> html;
  } cases[] = {
      {"From: =?utf-8?q?Ja=C5=88a?= <jana@firma.sk>\r\nDate: Tue, 15 Dec 2026 10:00:00 +0100\r\n"
       "Subject: vnutri\r\nTo: eva@posta.sk\r\n\r\nAhoj Eva\r\n",
       "---------- Priložená správa ----------\nOd: Jaňa <jana@firma.sk>\nDátum: Tue, 15 Dec 2026 10:00:00 +0100\n"
       "Predmet: vnutri\nKomu: eva@posta.sk\n\nAhoj Eva\r\n",
       std::nullopt},
      {"From: \"<b>x</b>\" <zly@cudzi.example>\r\nSubject: s\r\nContent-Type: text/html\r\n\r\n"
       "<p onclick=\"a()\">Heslo</p><script>b()</script>\r\n",
       std::nullopt,
       "<p>---------- Priložená správa ----------<br>Od: \"&lt;b&gt;x&lt;/b&gt;\" &lt;zly@cudzi.example&gt;<br>Dátum: "
       "<br>Predmet: s<br>Komu: </p><p onclick=\"a()\">Heslo</p><script>b()</script>\r\n"},
      // A carried message of nothing but a header still says what it was.
      {"From: a@b.sk\r\nSubject: prazdna\r\n\r\n",
       "---------- Priložená správa ----------\nOd: a@b.sk\nDátum: \nPredmet: prazdna\nKomu: \n\n", std::nullopt},
  };
  for (const auto& c : cases) {
    MessageDetail d = parse_message_detail(3, outer + c.inner, kFixtureServers);
    EXPECT_EQ(d.from, "Brana <brana@posta.sk>");
    EXPECT_EQ(d.subject, "vonku");
    EXPECT_EQ(d.text, c.text) << c.inner;
    EXPECT_EQ(d.html, c.html) << c.inner;
    ASSERT_EQ(d.attachments.size(), 1u);
    EXPECT_EQ(d.attachments[0].name, "príloha.eml");
    EXPECT_EQ(d.attachments[0].mime, "message/rfc822");
    EXPECT_GT(d.attachments[0].size, 0u);
  }
  // The carried HTML is cleaned like any other.
  MessageDetail h = parse_message_detail(3, outer + cases[1].inner, kFixtureServers);
  // parse_message_detail hands HTML on with its script and onclick intact, as the table above
  // expects. Whoever shows it has to pass it through sanitize_html first.
  std::string shown = sanitize_html(*h.html);
  EXPECT_EQ(shown.find("<script"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("onclick"), std::string::npos) << shown;
  // The escaped name has to survive the cleaning as text; neither dropping it nor turning it back
  // into a tag would do.
  EXPECT_NE(shown.find("&lt;b&gt;x"), std::string::npos) << shown;

  // A message carried inside a mixed message is an attachment; the text beside it is the body.
  MessageDetail mixed = parse_message_detail(
      4,
      "From: a@b.sk\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
      "--o\r\nContent-Type: text/plain\r\n\r\nPosielam\r\n"
      "--o\r\nContent-Type: message/rfc822\r\n\r\nFrom: c@d.sk\r\nSubject: stara\r\n\r\ntelo\r\n--o--\r\n",
      kFixtureServers);
  EXPECT_EQ(mixed.text, "Posielam");
  ASSERT_EQ(mixed.attachments.size(), 1u);
  EXPECT_EQ(mixed.attachments[0].mime, "message/rfc822");
}

// Multiparts inside multiparts, `levels` of them (a boundary each, or one for all), the text
// at the bottom and an attachment beside the part that goes deeper at every level. Down to
// the depth bound every part is shown; what lies deeper is one notice, and the attachments
// around it stay listed.
TEST(ParseMessage, NestingDeeperThanTheBoundIsCutAndSaid) {
  // The first loop opens the levels from the outside in, the second closes them from the inside
  // out and puts an attachment into each after its deeper part. The deepest attachment therefore
  // comes first in the message and p1.bin last.
  auto nested = [](size_t levels, bool one_boundary) {
    // With one name for all levels a boundary line fits every open multipart at once. Both forms
    // have to give the same result.
    auto b = [&](size_t i) { return one_boundary ? std::string("b") : "b" + std::to_string(i); };
    std::string s = "From: a@b.sk\r\nSubject: hlboko\r\nMIME-Version: 1.0\r\n";
    for (size_t i = 1; i <= levels; ++i)
      s += "Content-Type: multipart/mixed; boundary=\"" + b(i) + "\"\r\n\r\n--" + b(i) + "\r\n";
    s += "Content-Type: text/plain\r\n\r\nna dne\r\n";
    for (size_t i = levels; i >= 1; --i)
      s += "--" + b(i) + "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=p" +
           std::to_string(i) + ".bin\r\n\r\nobsah\r\n--" + b(i) + "--\r\n";
    return s;
  };
  // The outermost multipart is at depth 1, so n levels put the text at depth n + 1, and
  // kMaxMimeDepth - 1 levels put it exactly on the bound.
  const size_t kept = kMaxMimeDepth - 1;  // levels whose text still lies within the bound
  // One level more puts both the text and the attachment of the innermost multipart at
  // kMaxMimeDepth + 1. Both give way to the notice, so the count of attachments stays at kept, and
  // it does not change at 1000 levels.
  struct Case {
    size_t levels;
    std::string text;
    size_t attachments;
  } cases[] = {
      {kept, "na dne", kept},
      {kept + 1, std::string(kDeepPartsNotice), kept},
      {1000, std::string(kDeepPartsNotice), kept},
  };
  for (bool one_boundary : {false, true})
    for (const Case& c : cases) {
      MessageDetail d = parse_message_detail(1, nested(c.levels, one_boundary), kFixtureServers);
      SCOPED_TRACE(std::to_string(c.levels) + (one_boundary ? " levels, one boundary" : " levels"));
      EXPECT_EQ(d.subject, "hlboko");
      EXPECT_EQ(trim_ascii(d.text.value_or("")), c.text);
      ASSERT_EQ(d.attachments.size(), c.attachments);
      // The first attachment listed is the deepest one kept, which shows that the cut took nothing
      // above the bound.
      EXPECT_EQ(d.attachments.front().name, "p" + std::to_string(kept) + ".bin");
      EXPECT_EQ(d.attachments.back().name, "p1.bin");
    }
  // Deep parts left open end at a boundary of the outermost multipart, as GMime ends them;
  // an ordinary dash line deep inside is no boundary of anything.
  for (const char* stray : {"", "--b900\r\n--nikoho\r\n-- \r\n"}) {
    std::string s = "From: a@b.sk\r\nSubject: hlboko\r\nMIME-Version: 1.0\r\n";
    for (size_t i = 1; i <= 1000; ++i) {
      const std::string b = "b" + std::to_string(i);
      s += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n";
    }
    // The stray lines are a boundary of a level far below the bound, a dash line that names no
    // boundary and the usual signature mark. None may change the result; only the "--b1" line ends
    // the deep parts, after which p1.bin is read as an attachment of the outermost multipart.
    s += std::string("Content-Type: text/plain\r\n\r\nna dne\r\n") + stray +
         "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=p1.bin\r\n\r\n"
         "obsah\r\n--b1--\r\n";
    MessageDetail d = parse_message_detail(1, s, kFixtureServers);
    SCOPED_TRACE(stray);
    EXPECT_EQ(trim_ascii(d.text.value_or("")), kDeepPartsNotice);
    ASSERT_EQ(d.attachments.size(), 1u);
    EXPECT_EQ(d.attachments[0].name, "p1.bin");
  }
}

// UTF-16 text parts: a byte-order mark decides; without one, the order that reads as text.
// A text part reads as GMime's own text reading gives it, whatever charset it names and
// however its bytes fit that charset: some are read without GMime's conversion.
TEST(ParseMessage, TextPartsReadAsGMimeReadsThem) {
  struct Case {
    const char* content_type;
    const char* encoding;
    // Several bodies break the charset they name: an encoded surrogate (ED A0 80), an overlong
    // slash (C0 AF), a sequence cut short (C3) and 8-bit bytes under us-ascii. There the
    // replacement has to match GMime's as well, not only the readable text.
    std::string body;
  } cases[] = {
      {"text/plain; charset=utf-8", "8bit", "Dobrý deň, čaj\r\n"},
      {"text/plain; charset=UTF8", "8bit", "Ďakujem\r\n"},
      {"text/plain; charset=\"utf-8\"", "quoted-printable", "=C5=BElt=C3=BD k=C3=B4=C5=88=\r\n a =E2=82=AC\r\n"},
      {"text/html; charset=utf-8", "base64", "PHA+xb5sdMO9PC9wPg==\r\n"},
      {"text/plain; charset=utf-8", "8bit", "\xef\xbb\xbfso znakom poradia\r\n"},
      {"text/plain; charset=utf-8", "8bit", "zl\xe9 bajty \xc3\r\n"},
      {"text/plain; charset=utf-8", "8bit", "n\xed\xa0\x80hradn\xc3\xa1 polovica\r\n"},
      {"text/plain; charset=utf-8", "8bit", "pr\xc0\xafli\xc5\xa1 dlh\xc3\xa1\r\n"},
      {"text/plain; charset=utf-8", "quoted-printable", "pred=00za\r\n"},
      {"text/plain; charset=us-ascii", "7bit", "Plain ASCII\r\n"},
      {"text/plain; charset=US-ASCII", "8bit", "nie ASCII: \xc4\x8d\r\n"},
      {"text/plain", "8bit", "bez znakovej sady \xc4\x8d \xe8\r\n"},
      {"text/plain; charset=windows-1250", "quoted-printable", "Dobr=FD de=F2\r\n"},
      {"text/plain; charset=iso-8859-2", "8bit", "\xb5ubica\r\n"},
      {"text/plain; charset=x-no-such-charset", "8bit", "nezn\xe1ma\r\n"},
      {"text/plain; charset=", "8bit", "pr\xe1zdna\r\n"},
  };
  for (const Case& c : cases) {
    const std::string raw = std::string("From: a@b.sk\r\nMIME-Version: 1.0\r\nContent-Type: ") + c.content_type +
                            "\r\nContent-Transfer-Encoding: " + c.encoding + "\r\n\r\n" + c.body;
    MimeMessage m = parse_mime_message(raw);
    // The part belongs to the message and is only borrowed, so m has to live as long as part is
    // used. The text read from it below is a new string that the caller frees, hence GCharPtr.
    GMimeObject* part = g_mime_message_get_mime_part(m.get());
    ASSERT_TRUE(GMIME_IS_TEXT_PART(part)) << c.content_type;
    GCharPtr gmime_text(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
    ASSERT_TRUE(gmime_text) << c.content_type;
    const MessageDetail d = parse_message_detail(1, raw, kFixtureServers);
    const bool html = std::string_view(c.content_type).starts_with("text/html");
    // The reference is read as a C string, so the zero byte decoded from "pred=00za" ends it, and
    // the parser's text has to end at the same place.
    EXPECT_EQ(html ? d.html : d.text, utf8_lossy(gmime_text.get())) << c.content_type << " " << c.body;
  }
}

// The bytes handed in are all that is read, wherever they lie: a message given as a window
// on a longer buffer (as a reply holds it) reads as its own copy does, even where the bytes
// after the window would end a part, fill a header block or close a multipart.
TEST(ParseMessage, ReadsTheBytesGivenAndNoMore) {
  const std::string multipart =
      "From: Eva <eva@b.sk>\r\nSubject: okno\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nDobr=C3=BD de=C5=88=\r\n a viac\r\n--b\r\n"
      "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcfsj6IK\r\n--b--\r\n";
  // Two levels past the bound and none of them closed, so the code that cuts deep parts is also
  // run on a window.
  std::string deep = "From: a@b.sk\r\nSubject: hlboko\r\nMIME-Version: 1.0\r\n";
  for (size_t i = 1; i <= kMaxMimeDepth + 2; ++i)
    deep += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" + std::to_string(i) +
            "\r\n";
  deep += "Content-Type: text/plain\r\n\r\nna dne\r\n";
  struct Case {
    std::string message;
    size_t cut;         // where the window ends
    std::string after;  // what the buffer holds after it
  } cases[] = {
      {multipart, multipart.size(), "\r\nX-Potom: nie\r\n"},
      {multipart, multipart.find("a viac") + 2, " a viac\r\n--b--\r\n"},
      {multipart, multipart.find("JVBERi0x") + 8, "LjQKJcfsj6IK\r\n--b--\r\n"},
      {multipart, multipart.find("\r\n\r\n") + 2, "X-Spam: nie\r\nSubject: ina\r\n\r\ntelo\r\n"},
      {multipart, 20, "Subject: ina\r\n\r\n"},
      {deep, deep.size(), "--b1\r\nContent-Type: text/html\r\n\r\n<p>potom</p>\r\n--b1--\r\n"},
  };
  for (const Case& c : cases) {
    const std::string own = c.message.substr(0, c.cut);
    const std::string buffer = "* 1 FETCH (BODY[] {999}\r\n" + own + c.after + ")\r\n";
    // A view into buffer, which has to outlive it. The window is found by its content, so the
    // number in the made-up reply line plays no part.
    const std::string_view window = std::string_view(buffer).substr(buffer.find(own), own.size());
    nlohmann::ordered_json in_window, alone;
    to_json(in_window, parse_message_detail(3, window, kFixtureServers));
    to_json(alone, parse_message_detail(3, own, kFixtureServers));
    // Comparing the JSON text sets the two records side by side without naming their fields, and a
    // difference shows up in the failure message.
    EXPECT_EQ(in_window.dump(), alone.dump()) << own.size() << " bytes of " << c.message.substr(0, 40);
  }
}

// A multipart/digest's parts without a type are carried messages, so each Content-Type
// field of a chain of digests opens two levels: the chain is cut once its innermost message
// lies deeper than the bound, however few fields it took to get there.
TEST(ParseMessage, DigestsNestTwoLevelsForEachTypeField) {
  // The blank line right after each boundary leaves the part without a type, which in a digest
  // means message/rfc822. The Subject that follows is thus already a header of the carried
  // message, and the next Content-Type continues the same header block.
  auto chain = [](size_t digests) {
    std::string s = "From: a@b.sk\r\nSubject: hlboko\r\nMIME-Version: 1.0\r\n";
    for (size_t i = 1; i <= digests; ++i)
      s += "Content-Type: multipart/digest; boundary=\"d" + std::to_string(i) + "\"\r\n\r\n--d" + std::to_string(i) +
           "\r\n\r\nSubject: vnorena " + std::to_string(i) + "\r\n";
    s += "\r\nna dne\r\n";
    for (size_t i = digests; i >= 1; --i) s += "--d" + std::to_string(i) + "--\r\n";
    return s;
  };
  GMimeParserOptions* options = g_mime_parser_options_new();
  // The innermost message of n digests lies at depth 1 + 2n.
  const size_t within = (kMaxMimeDepth - 1) / 2;
  // The last count has fewer Content-Type fields than the bound has levels, at most kMaxMimeDepth
  // - 1, yet lies almost twice too deep. A check that counted fields instead of levels would let
  // it pass.
  for (size_t digests : {within, within + 1, 2 * within}) {
    const std::optional<std::string> bounded = bound_mime_depth(chain(digests), options);
    // No value means nothing had to be cut and the caller's own bytes still serve; a value is a
    // rewritten message with the notice in it.
    EXPECT_EQ(bounded.has_value(), digests > within) << digests;
    if (bounded) {
      EXPECT_NE(bounded->find(kDeepPartsNotice), std::string::npos) << digests;
    }
  }
  g_mime_parser_options_free(options);
}

TEST(ParseMessage, Utf16BodiesInEitherOrder) {
  auto be = [](std::u16string_view s) {
    std::string out;
    // High byte first: U+010F becomes 01 0F here and 0F 01 in the other order below.
    for (char16_t c : s) out += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    return out;
  };
  auto le = [](std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return out;
  };
  // The bodies travel as base64 because UTF-16 is full of zero bytes and may hold bytes that look
  // like line ends, which a plain body would not carry unharmed.
  auto base64 = [](const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      // Three bytes fill 24 bits from the top and are read back six at a time; the shift binds
      // tighter than the mask. For 00 61 00 the value is 0x006100, its groups are 0, 6, 4 and 0,
      // and the result is "AGEA".
      uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
      out += abc[v >> 18 & 63];
      out += abc[v >> 12 & 63];
      // A group short of bytes is filled with "=": one when two bytes are left, two when only one
      // is.
      out += i + 1 < bytes.size() ? abc[v >> 6 & 63] : '=';
      out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
  };
  const std::u16string text = u"Dobrý deň, posielam faktúru č. 5";
  const std::string want = "Dobrý deň, posielam faktúru č. 5";
  // The same text comes in both orders under the bare name utf-16, with and without a mark, so the
  // order has to be found from the bytes. The two Chinese characters give no such hint: swapped,
  // they are still valid code units, 2D4E and 8765.
  struct Case {
    const char* charset;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"utf-16", be(text), want},
      {"UTF-16", le(text), want},
      {"utf-16", "\xFE\xFF" + be(text), want},
      {"utf-16", "\xFF\xFE" + le(text), want},
      {"ucs-2", be(text), want},
      {"utf-16be", be(text), want},
      {"utf-16le", le(text), want},
      // Nothing to judge by: big-endian, as for unmarked text.
      {"utf-16", be(u"\u4E2D\u6587"), "\u4E2D\u6587"},
      // A lone last byte and a broken pair do not lose the rest.
      {"utf-16", be(u"ab") + std::string(1, '\0'), "ab\uFFFD"},
      {"utf-16", be(u"a") + std::string("\xD8\x00", 2) + be(u"b"), "a\uFFFDb"},
  };
  for (const auto& c : cases) {
    for (const char* type : {"text/plain", "text/html"}) {
      std::string raw = std::string("From: a@b.sk\r\nMIME-Version: 1.0\r\nContent-Type: ") + type +
                        "; charset=" + c.charset + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        base64(c.bytes) + "\r\n";
      MessageDetail d = parse_message_detail(1, raw, kFixtureServers);
      // HTML goes through the same decoding as plain text, only into the other field.
      EXPECT_EQ(std::string(type) == "text/html" ? d.html : d.text, c.want) << c.charset << " " << type;
    }
  }
}

TEST(ParseMessage, JsonKeyOrder) {
  MessageDetail d = parse_message_detail(5, fixture("mixed.eml"), kFixtureServers);
  // ordered_json keeps keys in the order they are written, while plain nlohmann::json would sort
  // them and hide a change of order.
  nlohmann::ordered_json j = d;
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  // The list is exact, so a new key has to be added here too. "sender" is not among them, since it
  // is written only when the message has a differing one.
  EXPECT_EQ(keys, (std::vector<std::string>{"uid", "subject", "from", "from_email", "to", "cc", "date", "html",
                                            "text", "attachments", "message_id", "in_reply_to", "references",
                                            "receipt_to", "reply_to", "overenie", "spam"}));
  // Missing values are written as null with their key present, so the reader finds the same keys
  // either way.
  EXPECT_TRUE(j["html"].is_null());
  EXPECT_TRUE(j["spam"].is_null());
  EXPECT_EQ(j["attachments"][0].dump(),
            R"({"name":"faktúra č.1.pdf","mime":"application/pdf","size":1009})");
  // With no result from a receiving server the verdict is "not verified", with a reason that names
  // the sender's domain, yet the list of warnings stays empty.
  EXPECT_EQ(
      j["overenie"].dump(),
      R"({"spf":"","dkim":"","dmarc":"","zdroj":"","reply_to":"","nezhoda_reply_to":false,)"
      R"("meno_ina_adresa":"","varovania":[],"overena_domena":false,)"
      R"("dovod_neoverenia":"Prijímajúci server nepotvrdil, že správa naozaj prišla z domény firma.sk.","cudzie_servery":[]})");
}

// The sender's address is what the field parses to, whatever the display name shows; the
// name that shows another address is warned about.
TEST(ParseMessage, SenderAddressIsTheParsedOneNeverTheDisplayName) {
  // The address comes back in lower case, and of several the first one counts. An address in the
  // display name is noticed even when it is folded onto the next line, hidden in an encoded word
  // or written with the full-width @ (U+FF20). A quoted string alone is no address, so the result
  // is empty and there is nothing to compare it with.
  struct Case {
    std::string from;
    const char* email;
    bool name_warned;
  } cases[] = {
      {"\"boss@test.local\" <zly@cudzi.example>", "zly@cudzi.example", true},
      {"\"Boss <boss@test.local>\" <zly@cudzi.example>", "zly@cudzi.example", true},
      {"\"Boss \u2039boss@test.local>\" <Zly@Cudzi.example>", "zly@cudzi.example", true},
      {"\"boss@test.local\"\r\n <zly@cudzi.example>", "zly@cudzi.example", true},
      {"=?utf-8?q?boss=40test.local?= <zly@cudzi.example>", "zly@cudzi.example", true},
      {"\"boss\uFF20test.local\" <zly@cudzi.example>", "zly@cudzi.example", true},
      {"zly@cudzi.example, boss@test.local", "zly@cudzi.example", false},
      {"\"boss@test.local\"", "", false},
      {"nikto", "", false},
  };
  for (const auto& c : cases) {
    MessageDetail d = parse_message_detail(1, "From: " + c.from + "\r\nSubject: x\r\n\r\nahoj\r\n", kFixtureServers);
    EXPECT_EQ(d.from_email, c.email) << c.from;
    EXPECT_EQ(!d.overenie.meno_ina_adresa.empty(), c.name_warned) << c.from;
  }
}

// A Sender other than From is who actually sent the message on the From's behalf.
TEST(ParseMessage, DifferingSenderIsNamed) {
  struct Case {
    const char* headers;
    const char* sender;
  } cases[] = {
      {"From: Šéf <sef@firma.sk>\r\nSender: \"Asistent\" <Pomocnik@Agentura.example>\r\n", "pomocnik@agentura.example"},
      {"From: sef@firma.sk\r\nSender: SEF@firma.sk\r\n", ""},
      {"From: sef@firma.sk\r\n", ""},
      {"From: sef@firma.sk\r\nSender: nikto\r\n", ""},
  };
  for (const auto& c : cases) {
    MessageDetail d = parse_message_detail(1, std::string(c.headers) + "Subject: x\r\n\r\nahoj\r\n", kFixtureServers);
    EXPECT_EQ(d.sender, c.sender) << c.headers;
    nlohmann::ordered_json j = d;
    // The key is left out altogether when there is no differing sender, not written as null or as
    // an empty string.
    EXPECT_EQ(j.contains("sender"), *c.sender != 0) << c.headers;
  }
}

TEST(ParseFromAddress, Cases) {
  struct Case {
    // A header block alone, with or without a final line end and with the field name in any case;
    // no body is needed.
    std::string block;
    // Groups are looked into: the empty "Prazdna:;" is passed over and the first member of "Tim"
    // is taken. A bare word is kept as the address here, "nikto", although from_email of a parsed
    // message is empty for the same field. Without a From field both strings are empty.
    FromAddress want;
  } cases[] = {
      {"From: \"Novák, Ján\" <jan@firma.sk>", {"Novák, Ján", "jan@firma.sk"}},
      {"FROM: jan@firma.sk\r\n", {"", "jan@firma.sk"}},
      {"From: =?utf-8?q?M=C3=A1ria?= <maria@x.sk>", {"Mária", "maria@x.sk"}},
      {"From: Prazdna:;, Tim: Eva <eva@t.sk>, b@c.sk;", {"Eva", "eva@t.sk"}},
      {"From: nikto", {"", "nikto"}},
      {"Subject: bez odosielatela", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_from_address(c.block), c.want) << c.block;
}

}  // namespace
}  // namespace tarvion
