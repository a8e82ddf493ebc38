/*
 * Checks that the ways to reach a message's attachments agree: the list in parse_message_detail,
 * extract_attachments for several, extract_attachment for one by index, and visit_attachment_parts
 * underneath a callback. They must number the parts alike, because an index taken from one is used
 * in another. The last test feeds scripted FETCH replies to imap_uid_fetch and checks which record
 * fetched_message_record picks for a UID.
 */
#include "mail/imap_attachments.hpp"

#include <gtest/gtest.h>
#include <gmime/gmime.h>

#include "analysis/mime_message.hpp"
#include "mail/tests/imap_script.hpp"

namespace tarvion {
namespace {

// An inline text part with a file name (not counted), an image inside multipart/related,
// a nameless attachment and a named PDF.
const char* kRaw =
    "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
    "--o\r\nContent-Type: text/plain; name=\"poznamka.txt\"\r\nContent-Disposition: inline; filename=\"poznamka.txt\"\r\n\r\ntext\r\n"
    "--o\r\nContent-Type: multipart/related; boundary=\"i\"\r\n\r\n"
    "--i\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"obr.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBO\r\n"
    "--i--\r\n"
    "--o\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n\r\ndata\r\n"
    "--o\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"x.pdf\"\r\n\r\n%PDF\r\n"
    "--o--\r\n";

// Three of the four leaf parts count: index 0 is obr.png, 1 the nameless attachment, 2 x.pdf. The
// limit of 10 is above that, so the list is complete.
TEST(Attachments, TakenTogetherAgreeWithTakingEachAlone) {
  MimeMessage m = parse_mime_message(kRaw);
  ASSERT_TRUE(m);
  GMimeObject* top = g_mime_message_get_mime_part(m.get());
  const auto all = extract_attachments(top, 10);
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(parse_message_detail(1, kRaw, {}).attachments.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(extract_attachment(top, i), all[i]) << i;
    EXPECT_EQ(parse_message_detail(1, kRaw, {}).attachments[i].name, all[i].name) << i;
  }
  EXPECT_EQ(all[2], (FetchedAttachment{"x.pdf", "application/pdf", "%PDF"}));
  // A limit cuts the list from the front without renumbering: 0 gives an empty list and 3 all of
  // them.
  for (size_t limit : {0u, 1u, 2u, 3u}) {
    auto some = extract_attachments(top, limit);
    EXPECT_EQ(some, std::vector<FetchedAttachment>(all.begin(), all.begin() + limit)) << limit;
  }
}

// A message that is only a carried message: the reader lists it, and saving takes it whole.
TEST(Attachments, CarriedMessageIsTheOneAttachment) {
  // The carried message has no file name, so the expected name below is the client's own.
  const std::string inner = "From: c@d.sk\r\nSubject: stara\r\n\r\ntelo\r\n";
  const std::string raw = "From: a@b.sk\r\nContent-Type: message/rfc822\r\n\r\n" + inner;
  MimeMessage m = parse_mime_message(raw);
  ASSERT_TRUE(m);
  const auto all = extract_attachments(g_mime_message_get_mime_part(m.get()), 10);
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(parse_message_detail(1, raw, {}).attachments.size(), 1u);
  EXPECT_EQ(all[0].name, "príloha.eml");
  EXPECT_EQ(all[0].mime, "message/rfc822");
  EXPECT_NE(all[0].data.find("telo"), std::string::npos);
}

// The callback's result decides whether the walk goes on: index 0 returns true, index 1 returns
// false, so index 2 is not visited although kRaw has it.
TEST(Attachments, VisitorStopsWhenAsked) {
  MimeMessage m = parse_mime_message(kRaw);
  ASSERT_TRUE(m);
  std::vector<size_t> seen;
  visit_attachment_parts(g_mime_message_get_mime_part(m.get()), [&](GMimeObject*, size_t i) {
    seen.push_back(i);
    return i < 1;
  });
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
}

// Records without a body and records of another UID are passed over. A body whose record names no
// UID is still accepted, as in the fourth row.
TEST(Attachments, TheMessageRecordIsTheOneOfTheUid) {
  struct Row {
    const char* replies;
    std::optional<std::string> body;  // of the chosen record; none: no record chosen
  } rows[] = {
      {"* 3 FETCH (UID 9 BODY[] {2}\r\nab)\r\na1 OK\r\n", "ab"},
      {"* 2 FETCH (FLAGS (\\Seen))\r\n* 3 FETCH (UID 9 BODY[] {2}\r\nab)\r\na1 OK\r\n", "ab"},
      {"* 2 FETCH (UID 8 BODY[] {2}\r\nxy)\r\n* 3 FETCH (UID 9 BODY[] {2}\r\nab)\r\na1 OK\r\n", "ab"},
      {"* 3 FETCH (BODY[] {2}\r\nab)\r\na1 OK\r\n", "ab"},
      {"* 2 FETCH (FLAGS (\\Seen))\r\na1 OK\r\n", std::nullopt},
      {"* 2 FETCH (UID 8 BODY[] {2}\r\nxy)\r\na1 OK\r\n", std::nullopt},
      {"a1 OK\r\n", std::nullopt},
  };
  for (const Row& r : rows) {
    auto sc = testing::scripted_session(r.replies);
    auto got = imap::imap_uid_fetch(sc.session, "9", "(UID BODY.PEEK[])");
    // The fetch succeeds in the rows without a match too; a null record is how the absence is
    // told.
    ASSERT_TRUE(got) << r.replies;
    const imap::FetchRecord* rec = fetched_message_record(*got, 9);
    if (!r.body) {
      EXPECT_EQ(rec, nullptr) << r.replies;
    } else {
      ASSERT_NE(rec, nullptr) << r.replies;
      EXPECT_EQ(rec->body(), *r.body) << r.replies;
    }
  }
}

}  // namespace
}  // namespace tarvion
