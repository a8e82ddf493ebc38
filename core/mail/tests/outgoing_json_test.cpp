/*
 * Checks the JSON form of an outgoing message in both directions. Text is read directly, or parsed
 * to a value first and read from that; both routes refuse the same input in the same words, but
 * only the direct one can add the row and column. The writer's output must read back as an equal
 * record, so a change to a field has to reach the writer and the readers together.
 */
#include "mail/outgoing_json.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

// Success answers "read", so a text accepted by mistake shows up as a plain mismatch against the
// expected reason.
std::string text_error(std::string_view text) {
  auto r = outgoing_from_json(text);
  return r ? "read" : json::error_text(r.error());
}
// The text must itself be valid JSON here; the refusal compared then comes from reading the
// fields, after positions are gone.
std::string value_error(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v);
  auto r = outgoing_from_value(*v);
  return r ? "read" : json::error_text(r.error());
}

TEST(OutgoingJson, MinimalObjectTakesDefaults) {
  // The unknown key "navyse" is skipped together with its nested value.
  auto r = outgoing_from_json(R"({"to":["a@b.sk"],"subject":"","html":"<p>x</p>","navyse":{"a":[1,2]}})");
  ASSERT_TRUE(r) << json::error_text(r.error());
  Outgoing want;
  want.to = {"a@b.sk"};
  want.html = "<p>x</p>";
  EXPECT_EQ(*r, want);
  // Required fields must be present, but may be empty.
  EXPECT_EQ(text_error(R"({"to":[],"subject":"s","html":""})"), "read");
}

TEST(OutgoingJson, RefusalsOfBothReaders) {
  struct Case {
    const char* json;
    const char* text_reason;  // stored text
    const char* value_reason;
  };
  // The column is where the reader stood when it could tell: the last character of a wrong value
  // (null fills columns 48 to 51, so 51), or the closing brace for a missing field, since until
  // then it might still come.
  const Case cases[] = {
      {R"({"to":[],"subject":"s"})", "chýba pole „html“ (riadok 1, stĺpec 23)", "chýba pole „html“"},
      {R"({"to":[],"subject":"s","html":"","in_reply_to":null})",
       "pole „in_reply_to“ má byť text, nie null (riadok 1, stĺpec 51)", "pole „in_reply_to“ má byť text, nie null"},
      {R"({"to":[],"subject":"s","html":"","read_receipt":1})",
       "pole „read_receipt“ má byť pravdivostná hodnota, nie celé číslo (riadok 1, stĺpec 49)",
       "pole „read_receipt“ má byť pravdivostná hodnota, nie celé číslo"},
      {R"({"to":[],"subject":"s","html":"","read_receipt":"true"})",
       "pole „read_receipt“ má byť pravdivostná hodnota, nie text (riadok 1, stĺpec 54)",
       "pole „read_receipt“ má byť pravdivostná hodnota, nie text"},
      {R"([[],[],[]])", "hodnota: počet prvkov zoznamu je 3, treba aspoň 5 (riadok 1, stĺpec 10)",
       "hodnota: počet prvkov zoznamu je 3, treba aspoň 5"},
      {R"({"to":[],"subject":"s","html":"","attachments":[{"mime":"a/b","data":""}]})",
       "chýba pole „attachments[0].name“ (riadok 1, stĺpec 72)", "chýba pole „attachments[0].name“"},
      {R"("x")", "hodnota má byť objekt, nie text (riadok 1, stĺpec 3)", "hodnota má byť objekt, nie text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error(c.json), c.text_reason) << c.json;
    EXPECT_EQ(value_error(c.json), c.value_reason) << c.json;
  }
  // A repeated key is refused at the end of its second name, column 13, before its value is read;
  // stray content is reported at the x itself, past the space.
  EXPECT_EQ(text_error(R"({"to":[],"to":[],"subject":"s","html":""})"),
            "pole „to“ je v objekte dvakrát (riadok 1, stĺpec 13)");
  EXPECT_EQ(text_error(R"({"to":[],"subject":"s","html":""} x)"), "nadbytočný obsah za koncom (riadok 1, stĺpec 35)");
}

TEST(OutgoingJson, ArrayShapeByPosition) {
  // Positions stand for to, cc, bcc, subject and html; the later fields may be left off, hence the
  // minimum of five.
  auto r = outgoing_from_json(R"([["a@b.sk"],["c@d.sk"],[],"S","<p>h</p>"])");
  ASSERT_TRUE(r) << json::error_text(r.error());
  EXPECT_EQ(r->cc, std::vector<std::string>{"c@d.sk"});
  EXPECT_EQ(r->subject, "S");
  EXPECT_EQ(r->html, "<p>h</p>");
}

TEST(OutgoingJson, WrittenTextReadsBackTheSameRecord) {
  Outgoing empty;
  // Defaults are written out too, in a fixed key order.
  EXPECT_EQ(serialize_outgoing(empty),
            R"({"to":[],"cc":[],"bcc":[],"subject":"","html":"","text":"","in_reply_to":"",)"
            R"("read_receipt":false,"inline_images":[],"attachments":[],"references":""})");
  Outgoing full;
  full.to = {"Ján \"Janko\" <jan@example.sk>"};
  full.bcc = {"b@x.sk"};
  // Newline, tab, backslash and the quotes above need escaping to survive the round trip.
  full.subject = "Čau\n\ttab\\";
  full.html = "<p>é</p>";
  full.read_receipt = true;
  full.inline_images = {{"c1", "image/png", "AAAA"}};
  full.attachments = {{"a.pdf", "application/pdf", "JVBE"}};
  auto back = outgoing_from_json(serialize_outgoing(full));
  ASSERT_TRUE(back) << json::error_text(back.error());
  EXPECT_EQ(*back, full);
  EXPECT_EQ(serialize_out_attachment({}), "[]");
  EXPECT_EQ(serialize_out_attachment(full.attachments), R"([{"name":"a.pdf","mime":"application/pdf","data":"JVBE"}])");
}

}  // namespace
}  // namespace tarvion
