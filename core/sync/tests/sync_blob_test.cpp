/*
 * Checks the sync text that carries a profile and its accounts. One test builds it with
 * build_sync_blob, compares it byte for byte with a literal and reads it back with read_sync_blob
 * into equal values. The other feeds hand-written texts to read_sync_blob alone and compares the
 * wording of the refusals.
 */
#include "sync/sync_blob.hpp"

#include <gtest/gtest.h>

namespace tarvion {
namespace {

Account sample_account() {
  return {"6f1c1e4e-8d2a-4f43-9a55-0c9e2b7d1a10", "Práca \"J\"", "Jana@Firma.sk", "imap.firma.sk", 993,
          Security::ImplicitTls, "smtp.firma.sk", 587, Security::Starttls, "jana", "#2C62C4",
          "2026-01-05 10:00:00", "heslo"};
}

TEST(SyncBlob, ProfileAsStoredThenAccountsWithoutPasswords) {
  Profile p = default_profile();
  p.updated_at = "2026-01-05T10:00:00.250+00:00";
  std::string doc;
  // The expected text takes the profile part from here unchanged, so the test fails if
  // build_sync_blob writes the profile in any other form than serialize_profile does.
  serialize_profile(p, doc);
  auto text = build_sync_blob(p, {sample_account()});
  EXPECT_EQ(text, "{\"profile\":" + doc +
                      ",\"accounts\":[{\"id\":\"6f1c1e4e-8d2a-4f43-9a55-0c9e2b7d1a10\",\"name\":\"Práca \\\"J\\\"\","
                      "\"email\":\"Jana@Firma.sk\",\"imap_host\":\"imap.firma.sk\",\"imap_port\":993,"
                      "\"imap_security\":\"tls\",\"smtp_host\":\"smtp.firma.sk\",\"smtp_port\":587,"
                      "\"smtp_security\":\"starttls\",\"username\":\"jana\",\"color\":\"#2C62C4\","
                      "\"created_at\":\"2026-01-05 10:00:00\",\"auth\":\"heslo\",\"authserv_id\":\"\"}]}");
  EXPECT_EQ(text.find("password"), std::string::npos);
  // The value of auth is "heslo" followed by a comma, so with the colon this search matches a key
  // and not that value.
  EXPECT_EQ(text.find("heslo\":"), std::string::npos);

  auto back = read_sync_blob(text);
  ASSERT_TRUE(back) << json::error_text(back.error());
  EXPECT_EQ(back->profile.updated_at, p.updated_at);
  ASSERT_EQ(back->accounts.size(), 1u);
  EXPECT_EQ(back->accounts[0], sample_account());
}

TEST(SyncBlob, ReadingRules) {
  const std::string prof = "{\"version\":1}";
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  } cases[] = {
      {"{\"profile\":" + prof + ",\"accounts\":[],\"x\":5}", ""},
      {"[" + prof + ",[]]  \n", ""},
      {"{\"profile\":" + prof + "}", "chýba pole „accounts“"},
      {"{\"accounts\":[]}", "chýba pole „profile“"},
      {"{\"profile\":" + prof + ",\"accounts\":[],\"accounts\":[]}", "pole „accounts“ je v objekte dvakrát"},
      {"{\"profile\":" + prof + ",\"accounts\":[]} x", "nadbytočný obsah za koncom"},
      {"[" + prof + "]", "hodnota: počet prvkov zoznamu je 1, treba aspoň 2"},
  };
  // An unknown key is skipped, and profile and accounts may also come as a list in that order.
  // Blanks and a newline may follow the end, but a further x is refused.
  for (const auto& c : cases) {
    auto r = read_sync_blob(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.text << ": " << json::error_text(r.error());
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_NE(json::error_text(r.error()).find(c.error), std::string::npos) << json::error_text(r.error());
      EXPECT_TRUE(core_error_display(json::json_error_into_core(r.error())).starts_with("dokument sa nedá prečítať: "));
    }
  }
}

}  // namespace
}  // namespace tarvion
