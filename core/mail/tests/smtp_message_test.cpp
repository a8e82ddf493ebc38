/*
 * Checks the mail builder by running an Outgoing through build_outgoing_message and then reading
 * the result back with GMime, so the assertions concern what a recipient's program would see and
 * not how the bytes were made. Each test starts from simple(), changes the fields it cares about,
 * and passes the bytes through build() and reparse(). The small readers then turn GMime objects
 * into plain strings. Rules a parser would hide, such as line endings, line length and leaked
 * text, are checked on the raw bytes, and the envelope is checked through sender, recipients and
 * smtputf8.
 */
#include "mail/smtp_message.hpp"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <set>

#include "analysis/gmime_setup.hpp"
#include "base/base64.hpp"
#include "base/gobject_ptr.hpp"

namespace tarvion {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// The name mixes an ASCII word with a non-ASCII one, so From shows both treatments: "Peter" stays
// readable and only the rest becomes an encoded word.
const MessageAuthor kAuthor{"Peter Ďurčo", "peter@example.sk"};
// A fixed UTC time makes the Date header predictable: these values must print as "Tue, 15 Nov 1994
// 08:12:31 +0000".
const auto kNow = sys_days{std::chrono::year{1994} / 11 / 15} + 8h + 12min + 31s;

Outgoing simple() {
  Outgoing m;
  m.to = {"jan@example.sk"};
  m.subject = "Ahoj";
  m.html = "<p>Ahoj</p>";
  return m;
}

// Since it returns a value it cannot use ASSERT, so a refused message marks the test as failed and
// the caller goes on with an empty BuiltMessage. Use it only for input that should succeed; tests
// of refusals call build_outgoing_message themselves.
BuiltMessage build(const Outgoing& m, const MessageAuthor& author = kAuthor) {
  auto built = build_outgoing_message(author, m, kNow);
  EXPECT_TRUE(built) << (built ? "" : built.error().text);
  return built ? *built : BuiltMessage{};
}

// The message as another mail program would read it.
GObjectPtr<GMimeMessage> reparse(const std::string& bytes) {
  ensure_gmime();
  // GMime copies the buffer into the stream, so the parsed message stays usable after the string
  // is gone. Tests rely on this when they pass the bytes of a temporary.
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return GObjectPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

std::vector<std::string> header_names(GMimeObject* object) {
  std::vector<std::string> names;
  // Names come in the order of the header block and repeated headers stay repeated, so comparing
  // the whole vector also catches an extra or doubled header.
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  for (int i = 0; i < g_mime_header_list_get_count(list); ++i)
    names.push_back(g_mime_header_get_name(g_mime_header_list_get_header_at(list, i)));
  return names;
}

std::string type_of(GMimeObject* object) {
  // GMime allocates this string for the caller, hence the owning pointer; the text is copied out
  // before it is freed.
  GCharPtr t(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object)));
  return t.get();
}

std::string content_of(GMimeObject* object) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
  GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  // Writing the wrapper out undoes the transfer encoding, so callers compare the original bytes
  // and not the Base64 text.
  g_mime_data_wrapper_write_to_stream(wrapper, out.get());
  // The array still belongs to the stream, so it has to be copied into the string before the
  // stream is released on return.
  GByteArray* a = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(a->data), a->len);
}

// The returned part is borrowed from its multipart, so the parsed message must outlive it.
GMimeObject* child(GMimeObject* multipart, int i) { return g_mime_multipart_get_part(GMIME_MULTIPART(multipart), i); }

std::string header(GMimeMessage* m, const char* name) {
  const char* v = g_mime_object_get_header(GMIME_OBJECT(m), name);
  // A missing header and an empty one both read as "", so a comparison with "" means no value was
  // found, not that the name is absent.
  return v ? v : "";
}

TEST(SmtpMessage, ReparsesIntoTheSameParts) {
  Outgoing m = simple();
  // With no text given, the plain part has to be derived from the HTML: the paragraph's words
  // remain, while the tags and the image disappear.
  m.text = "";
  m.html = "<p>Obrázok:</p><img src=\"cid:img1\">";
  m.inline_images = {{"img1", "image/jpeg", "/9j/4AAQ\n"}};
  // The first type is not a valid MIME type and must fall back to application/octet-stream; the
  // second is valid and must be kept.
  m.attachments = {{"súbor príloha.pdf", "nie je typ", "JVBERi0xLjQK"}, {"a.txt", "text/plain", "aGVsbG8="}};
  BuiltMessage built = build(m);
  auto parsed = reparse(built.bytes);
  ASSERT_TRUE(parsed);

  GMimeObject* mixed = g_mime_message_get_mime_part(parsed.get());
  ASSERT_EQ(type_of(mixed), "multipart/mixed");
  // Three children: the body as one nested part, then the two attachments in the order given.
  ASSERT_EQ(g_mime_multipart_get_count(GMIME_MULTIPART(mixed)), 3);
  GMimeObject* alternative = child(mixed, 0);
  ASSERT_EQ(type_of(alternative), "multipart/alternative");
  GMimeObject* text = child(alternative, 0);
  EXPECT_EQ(type_of(text), "text/plain");
  EXPECT_STREQ(g_mime_object_get_content_type_parameter(text, "charset"), "utf-8");
  GCharPtr plain(g_mime_text_part_get_text(GMIME_TEXT_PART(text)));
  EXPECT_STREQ(plain.get(), "Obrázok:");
  GMimeObject* related = child(alternative, 1);
  ASSERT_EQ(type_of(related), "multipart/related");
  GMimeObject* html = child(related, 0);
  EXPECT_EQ(type_of(html), "text/html");
  GCharPtr html_text(g_mime_text_part_get_text(GMIME_TEXT_PART(html)));
  EXPECT_EQ(std::string(html_text.get()), m.html);
  GMimeObject* image = child(related, 1);
  EXPECT_EQ(type_of(image), "image/jpeg");
  EXPECT_STREQ(g_mime_object_get_content_id(image), "img1");
  // The accessor above strips the angle brackets, so the raw header is read too, to show that they
  // were really written.
  EXPECT_STREQ(g_mime_object_get_header(image, "Content-ID"), "<img1>");
  EXPECT_STREQ(g_mime_object_get_disposition(image), "inline");
  // The explicit length is needed because the fifth byte is zero, where a plain C string would
  // end.
  EXPECT_EQ(content_of(image), std::string("\xff\xd8\xff\xe0\x00\x10", 6));

  GMimeObject* pdf = child(mixed, 1);
  EXPECT_EQ(type_of(pdf), "application/octet-stream");
  EXPECT_STREQ(g_mime_object_get_disposition(pdf), "attachment");
  EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(pdf)), "súbor príloha.pdf");
  EXPECT_EQ(content_of(pdf), "%PDF-1.4\n");
  EXPECT_EQ(type_of(child(mixed, 2)), "text/plain");
  EXPECT_EQ(content_of(child(mixed, 2)), "hello");
  // Even short ASCII text travels as Base64, so the attachment's bytes cannot be altered by line
  // ending conversion.
  EXPECT_STREQ(g_mime_object_get_header(child(mixed, 2), "Content-Transfer-Encoding"), "base64");

  // Every line ends in CR LF.
  for (size_t i = built.bytes.find('\n'); i != std::string::npos; i = built.bytes.find('\n', i + 1))
    ASSERT_EQ(built.bytes[i - 1], '\r') << i;
}

// The composer's Base64 goes out as it came, cut into lines: every length of the last
// group, and more than one line, comes back as the same bytes, no line longer than 76.
TEST(SmtpMessage, AttachmentBytesComeBackWholeInShortLines) {
  // Three bytes become four characters, so 57 bytes fill one line of exactly 76, 58 spill four
  // characters onto a second line, and 114 fill two. Sizes 0 to 3 cover empty content and each
  // form of padding.
  for (size_t size : {0, 1, 2, 3, 56, 57, 58, 114, 1000}) {
    SCOPED_TRACE(size);
    std::string bytes;
    // Because 7 and 256 share no factor, the pattern runs through all 256 byte values before
    // repeating, so the 1000-byte case includes each of them.
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 256);
    Outgoing m = simple();
    m.attachments = {{"a.bin", "application/octet-stream", base64_encode(bytes) + "\n"}};
    BuiltMessage built = build(m);
    auto parsed = reparse(built.bytes);
    ASSERT_TRUE(parsed);
    GMimeObject* mixed = g_mime_message_get_mime_part(parsed.get());
    ASSERT_EQ(g_mime_multipart_get_count(GMIME_MULTIPART(mixed)), 2);
    EXPECT_EQ(content_of(child(mixed, 1)), bytes);
    // This walks the whole message, headers and boundaries included; the length leaves out the CR
    // LF itself.
    for (size_t start = 0, end; (end = built.bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      ASSERT_LE(end - start, 76u) << built.bytes.substr(start, end - start);
  }
}

TEST(SmtpMessage, HeadersInOrderWithEncodedNames) {
  Outgoing m = simple();
  m.to = {"Ján Novák <jan@example.sk>", "eva@example.sk"};
  m.cc = {"cc@example.sk"};
  m.bcc = {"skryty@example.sk"};
  m.in_reply_to = "<povodna@example.sk>";
  m.read_receipt = true;
  m.subject = "Čau";
  BuiltMessage built = build(m);
  auto parsed = reparse(built.bytes);
  // The exact list fixes the order and also proves that no Bcc header is written. References
  // appears although only in_reply_to was set.
  EXPECT_EQ(header_names(GMIME_OBJECT(parsed.get())),
            (std::vector<std::string>{"From", "Subject", "To", "Cc", "Disposition-Notification-To", "In-Reply-To",
                                      "References", "MIME-Version", "Date", "Message-Id"}));
  EXPECT_TRUE(built.bytes.starts_with("From: Peter =?UTF-8?b?")) << built.bytes.substr(0, 60);
  InternetAddressList* from = g_mime_message_get_from(parsed.get());
  EXPECT_STREQ(internet_address_get_name(internet_address_list_get_address(from, 0)), "Peter Ďurčo");
  EXPECT_STREQ(g_mime_message_get_subject(parsed.get()), "Čau");
  EXPECT_EQ(header(parsed.get(), "In-Reply-To"), "<povodna@example.sk>");
  EXPECT_EQ(header(parsed.get(), "References"), "<povodna@example.sk>");
  EXPECT_EQ(header(parsed.get(), "Date"), "Tue, 15 Nov 1994 08:12:31 +0000");
  EXPECT_EQ(header(parsed.get(), "Bcc"), "");
  // The raw search covers the entire message, so the hidden recipient may not show up in any
  // header or part. The address still has to be in the envelope, after those of To and Cc.
  EXPECT_EQ(built.bytes.find("skryty"), std::string::npos);
  EXPECT_EQ(built.sender, "peter@example.sk");
  EXPECT_EQ(built.recipients, (std::vector<std::string>{"jan@example.sk", "eva@example.sk", "cc@example.sk",
                                                        "skryty@example.sk"}));
}

// A domain in another script travels as its A-labels, in the envelope and in the header
// alike; a local part that is not ASCII needs a server with SMTPUTF8, and the message says
// which addresses do. Display names stay encoded words.
TEST(SmtpMessage, InternationalAddresses) {
  Outgoing m = simple();
  m.to = {"Ján <jan@Príklad.sk>", "ľubo@príklad.sk"};
  m.bcc = {"eva@bücher.de"};
  BuiltMessage built = build(m, {"Peter Ďurčo", "peter@žltý.sk"});
  EXPECT_EQ(built.sender, "peter@xn--lt-1ka72c.sk");
  // Display names are dropped and the domain's capital letter is folded, so "Príklad.sk" and
  // "príklad.sk" give the same A-label. The non-ASCII local part stays as typed.
  EXPECT_EQ(built.recipients,
            (std::vector<std::string>{"jan@xn--prklad-4va.sk", "ľubo@xn--prklad-4va.sk", "eva@xn--bcher-kva.de"}));
  // The address is listed as the user wrote it, with its domain unconverted. The others are absent
  // because converting their domains already made them ASCII.
  EXPECT_EQ(built.smtputf8, (std::vector<std::string>{"ľubo@príklad.sk"}));
  EXPECT_NE(built.bytes.find("\r\nTo: =?UTF-8?b?SsOhbg==?= <jan@xn--prklad-4va.sk>, ľubo@xn--prklad-4va.sk\r\n"),
            std::string::npos)
      << built.bytes.substr(0, 300);
  EXPECT_TRUE(built.bytes.starts_with("From: Peter =?UTF-8?b?")) << built.bytes.substr(0, 80);
  EXPECT_NE(built.bytes.find("<peter@xn--lt-1ka72c.sk>\r\n"), std::string::npos);
  EXPECT_TRUE(build(simple()).smtputf8.empty());

  // Three domains that cannot be converted: an xn-- label that is not valid, a zero-width joiner
  // inside a label, and a label starting with a hyphen. The whole message is refused rather than
  // sent to a guessed domain.
  for (const char* bad : {"jan@xn--a.sk", "jan@a\u200db.sk", "jan@-príklad.sk"}) {
    Outgoing b = simple();
    b.to = {bad};
    auto refused = build_outgoing_message(kAuthor, b, kNow);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().id, ErrorId::BadAddress) << bad;
  }
}

TEST(SmtpMessage, OnlyToAndBcc) {
  Outgoing m = simple();
  m.bcc = {"b@example.sk"};
  BuiltMessage built = build(m);
  // The temporary message lives until the end of this statement, which is enough because
  // header_names copies each name.
  auto names = header_names(GMIME_OBJECT(reparse(built.bytes).get()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Cc"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "In-Reply-To"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Disposition-Notification-To"), 0);
  EXPECT_EQ(built.recipients.size(), 2u);
  // Without attachments there is no multipart/mixed around the body; the alternative part is
  // itself the root.
  EXPECT_EQ(type_of(g_mime_message_get_mime_part(reparse(built.bytes).get())), "multipart/alternative");
}

TEST(SmtpMessage, NoInputCanAddAHeader) {
  Outgoing m = simple();
  // Each field tries to start a line of its own, and the number after X-Zle tells which field
  // leaked if the test fails.
  m.subject = "Ahoj\r\nBcc: zly@example.sk\nX-Zle: 1";
  m.to = {"Meno\r\nX-Zle: 2 <jan@example.sk>"};
  m.in_reply_to = "<a@b>\r\nX-Zle: 3";
  m.read_receipt = true;
  m.inline_images = {{"c\r\nX-Zle: 4", "image/png\r\nX-Zle: 5", "aGVsbG8="}};
  m.attachments = {{"a\r\nX-Zle: 6.txt", "text/plain", "aGVsbG8="}};
  BuiltMessage built = build(m, {"Peter\r\nX-Zle: 7", "peter@example.sk"});
  // The search includes the line break because the words may survive as harmless text inside a
  // value; only a line beginning with them would be a header.
  EXPECT_EQ(built.bytes.find("\nX-Zle"), std::string::npos);
  EXPECT_EQ(built.bytes.find("\nBcc"), std::string::npos);
  auto parsed = reparse(built.bytes);
  EXPECT_EQ(header(parsed.get(), "X-Zle"), "");
  EXPECT_EQ(header(parsed.get(), "Bcc"), "");
  // CR and LF are removed, not replaced by a space, so the pieces of the subject run together.
  EXPECT_STREQ(g_mime_message_get_subject(parsed.get()), "AhojBcc: zly@example.skX-Zle: 1");
}

TEST(SmtpMessage, ReadReceiptNamesTheAccountWithoutBrackets) {
  Outgoing m = simple();
  m.read_receipt = true;
  BuiltMessage built = build(m, {"Zlý >meno<", "peter@example.sk"});
  auto parsed = reparse(built.bytes);
  // The name is not ASCII and is sent encoded, so it is decoded first; the angle brackets typed in
  // it must be gone, leaving just the pair around the address.
  GCharPtr decoded(g_mime_utils_header_decode_text(nullptr, header(parsed.get(), "Disposition-Notification-To").c_str()));
  EXPECT_STREQ(decoded.get(), "Zlý meno <peter@example.sk>");
}

TEST(SmtpMessage, InReplyToStaysAsGiven) {
  // Brackets are neither added nor removed, and with no earlier chain References repeats the same
  // text.
  for (const char* id : {"<povodna@example.sk>", "povodna@example.sk"}) {
    Outgoing m = simple();
    m.in_reply_to = id;
    auto parsed = reparse(build(m).bytes);
    EXPECT_EQ(header(parsed.get(), "In-Reply-To"), id);
    EXPECT_EQ(header(parsed.get(), "References"), id);
  }
}

// The parent's id is appended to its chain unless already there, as in the third case, where <p@x>
// appears once. Folds, tabs and commas between ids all become single spaces.
TEST(SmtpMessage, ReferencesContinueTheParentsChain) {
  struct Case {
    const char* chain;
    const char* references;
  } cases[] = {
      {"", "<p@x>"},
      {"<root@x>", "<root@x> <p@x>"},
      {"<root@x>\r\n <mid@x>\t<p@x>", "<root@x> <mid@x> <p@x>"},
      {"<root@x>, <mid@x>", "<root@x> <mid@x> <p@x>"},
  };
  for (const Case& c : cases) {
    Outgoing m = simple();
    m.in_reply_to = "<p@x>";
    m.references = c.chain;
    BuiltMessage built = build(m);
    auto parsed = reparse(built.bytes);
    EXPECT_EQ(header(parsed.get(), "In-Reply-To"), "<p@x>") << c.chain;
    // A long header may be folded over several lines, so it is unfolded before the comparison.
    GCharPtr unfolded(g_mime_utils_header_unfold(header(parsed.get(), "References").c_str()));
    EXPECT_EQ(std::string(unfolded.get()), c.references) << c.chain;
    EXPECT_EQ(built.bytes.find("\nX-"), std::string::npos);
  }
}

// Both builds get identical input and the same kNow, so the ids can differ only through something
// the builder adds itself.
TEST(SmtpMessage, OwnMessageIdEveryTime) {
  auto a = reparse(build(simple()).bytes);
  auto b = reparse(build(simple()).bytes);
  std::string ida = g_mime_message_get_message_id(a.get());
  EXPECT_TRUE(ida.ends_with("@example.sk")) << ida;
  EXPECT_NE(ida, std::string(g_mime_message_get_message_id(b.get())));
}

// Each case breaks one thing in a message that is otherwise valid, and the full text is compared
// because the user reads it.
TEST(SmtpMessage, Failures) {
  struct Case {
    Outgoing message;
    MessageAuthor author;
    const char* text;
  };
  Outgoing none = simple();
  none.to.clear();
  Outgoing no_at = simple();
  no_at.cc = {"jan"};
  Outgoing bad_image = simple();
  // The asterisk is character code 42 at zero-based offset 3, which are the two numbers the
  // expected error quotes.
  bad_image.inline_images = {{"img1", "image/png", "aGV*bG8="}};
  Outgoing bad_file = simple();
  // Seven characters with the closing "=" missing: incomplete padding is an error and is not
  // quietly repaired.
  bad_file.attachments = {{"a.pdf", "application/pdf", "aGVsbG8"}};
  const Case cases[] = {
      {none, kAuthor,
       "správa nemá žiadneho príjemcu — doplň adresu do poľa Komu, Kópia alebo Skrytá kópia („missing destination "
       "address, invalid envelope“)"},
      {no_at, kAuthor,
       "e-mailová adresa „jan“ nie je platná — zapíš ju v tvare meno@domena.sk („Missing domain or user“)"},
      {simple(),
       {"Ja", "ja"},
       "e-mailová adresa „Ja <ja>“ nie je platná — zapíš ju v tvare meno@domena.sk („Missing domain or user“)"},
      {bad_image, kAuthor,
       "obsah obrázka „img1“ sa nedá dekódovať (Base64) — pripoj súbor alebo obrázok znova („Invalid symbol 42, offset "
       "3.“)"},
      {bad_file, kAuthor,
       "obsah prílohy „a.pdf“ sa nedá dekódovať (Base64) — pripoj súbor alebo obrázok znova („Invalid padding“)"},
  };
  for (const auto& c : cases) {
    auto got = build_outgoing_message(c.author, c.message, kNow);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error().kind, CoreErrorKind::Smtp);
    EXPECT_EQ(got.error().text, c.text);
  }
}

}  // namespace
}  // namespace tarvion
