#include "mail/outgoing_json.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

std::string text_error(std::string_view text) {
  auto r = outgoing_from_json(text);
  return r ? "read" : json::error_text(r.error());
}
std::string value_error(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v);
  auto r = outgoing_from_value(*v);
  return r ? "read" : json::error_text(r.error());
}

TEST(OutgoingJson, MinimalObjectTakesDefaults) {
  auto r = outgoing_from_json(R"({"to":["a@b.sk"],"subject":"","html":"<p>x</p>","navyse":{"a":[1,2]}})");
  ASSERT_TRUE(r) << json::error_text(r.error());
  Outgoing want;
  want.to = {"a@b.sk"};
  want.html = "<p>x</p>";
  EXPECT_EQ(*r, want);
  EXPECT_EQ(text_error(R"({"to":[],"subject":"s","html":""})"), "read");
}

TEST(OutgoingJson, RefusalsOfBothReaders) {
  struct Case {
    const char* json;
    const char* text_reason;  // stored text
    const char* value_reason;
  };
  const Case cases[] = {
      {R"({"to":[],"subject":"s"})", "missing field `html` at line 1 column 23", "missing field `html`"},
      {R"({"to":[],"subject":"s","html":"","in_reply_to":null})",
       "invalid type: null, expected a string at line 1 column 51", "invalid type: null, expected a string"},
      {R"({"to":[],"subject":"s","html":"","read_receipt":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 49", "invalid type: integer `1`, expected a boolean"},
      {R"({"to":[],"subject":"s","html":"","read_receipt":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 54",
       "invalid type: string \"true\", expected a boolean"},
      {R"([[],[],[]])", "invalid length 3, expected struct Outgoing with 11 elements at line 1 column 10",
       "invalid length 3, expected struct Outgoing with 11 elements"},
      {R"({"to":[],"subject":"s","html":"","attachments":[{"mime":"a/b","data":""}]})",
       "missing field `name` at line 1 column 72", "missing field `name`"},
      {R"("x")", "invalid type: string \"x\", expected struct Outgoing at line 1 column 3",
       "invalid type: string \"x\", expected struct Outgoing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error(c.json), c.text_reason) << c.json;
    EXPECT_EQ(value_error(c.json), c.value_reason) << c.json;
  }
  EXPECT_EQ(text_error(R"({"to":[],"to":[],"subject":"s","html":""})"), "duplicate field `to` at line 1 column 13");
  EXPECT_EQ(text_error(R"({"to":[],"subject":"s","html":""} x)"), "trailing characters at line 1 column 35");
}

TEST(OutgoingJson, ArrayShapeByPosition) {
  auto r = outgoing_from_json(R"([["a@b.sk"],["c@d.sk"],[],"S","<p>h</p>"])");
  ASSERT_TRUE(r) << json::error_text(r.error());
  EXPECT_EQ(r->cc, std::vector<std::string>{"c@d.sk"});
  EXPECT_EQ(r->subject, "S");
  EXPECT_EQ(r->html, "<p>h</p>");
}

TEST(OutgoingJson, WrittenTextReadsBackTheSameRecord) {
  Outgoing empty;
  EXPECT_EQ(serialize_outgoing(empty),
            R"({"to":[],"cc":[],"bcc":[],"subject":"","html":"","text":"","in_reply_to":"",)"
            R"("read_receipt":false,"inline_images":[],"attachments":[],"references":""})");
  Outgoing full;
  full.to = {"Ján \"Janko\" <jan@example.sk>"};
  full.bcc = {"b@x.sk"};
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
