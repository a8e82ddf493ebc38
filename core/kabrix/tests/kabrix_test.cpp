#include "kabrix/kabrix.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "kabrix/google_token.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

std::string shown(const Result<std::string>& r) { return r ? "ok: " + *r : core_error_display(r.error()); }

TEST(KabrixUrl, BaseAddressRule) {
  const std::string bad(kKabrixBadUrl);
  struct Case {
    const char* in;
    std::string want;
  } cases[] = {
      {"  https://kabrix.example.sk///  ", "ok: https://kabrix.example.sk"},
      {"\u00a0https://kabrix.example.sk/a/\u2003", "ok: https://kabrix.example.sk/a"},
      {"http://localhost", "ok: http://localhost"},
      {"http://localhost:8080/", "ok: http://localhost:8080"},
      {"http://127.0.0.1/kabrix", "ok: http://127.0.0.1/kabrix"},
      {"http://[::1]", "ok: http://[::1]"},
      {"http://[::1]:9000", "ok: http://[::1]:9000"},
      {"http://localhost.evil.test", bad},
      {"http://localhost:8080@evil.test/", bad},
      {"http://127.0.0.1:@evil.test", bad},
      {"http://127.0.0.10", bad},
      {"http://192.168.1.5", bad},
      {"HTTPS://kabrix.example.sk", bad},
      {"https://", bad},
      {"https:///", bad},
      {"", bad},
      {"   ", bad},
      {"ftp://kabrix.example.sk", bad},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(check_kabrix_url(c.in)), c.want) << c.in;
}

TEST(KabrixUrl, FirmFilter) {
  EXPECT_EQ(ws_query({}), "");
  EXPECT_EQ(ws_query({5}), "&ws=5");
  EXPECT_EQ(ws_query({3, 17}), "&ws=3,17");
  EXPECT_EQ(ws_query({-2, 9}), "&ws=-2,9");
}

TEST(KabrixHttpError, Texts) {
  std::string long_body(300, 'x');
  std::string cut_unicode;
  for (int i = 0; i < 250; ++i) cut_unicode += "č";
  // The row's sentence with the status; what Kabrix said quoted after it, at most 160 characters.
  auto status = [](int code, std::string quoted = {}) {
    std::string out = "Kabrix odpovedal chybou " + std::to_string(code) +
                      " — skús to znova neskôr; ak sa to opakuje, obráť sa na správcu Kabrixa";
    if (!quoted.empty()) out += " („" + quoted + "“)";
    return out;
  };
  struct Case {
    KabrixFailure in;
    std::string want;
  } cases[] = {
      {{.transport = true, .description = "Could not resolve host: x"},
       "Kabrix je nedostupné — skontroluj pripojenie na internet a skús to znova; ak sa to opakuje, skontroluj adresu "
       "Kabrixa („Could not resolve host: x“)"},
      {{.status = 500, .body = R"({"statusMessage":"Zlé","message":"iné"})"}, status(500, "Zlé")},
      {{.status = 500, .body = R"({"statusMessage":7,"message":"iné"})"},
       status(500, R"({"statusMessage":7,"message":"iné"})")},
      {{.status = 404, .body = R"({"message":"Nenájdené"})"}, status(404, "Nenájdené")},
      {{.status = 400, .body = R"({"message":{"a":1}})"}, status(400, R"({"message":{"a":1}})")},
      {{.status = 401, .body = R"({"error":"x"})"}, status(401, R"({"error":"x"})")},
      {{.status = 502, .body = R"(["message"])"}, status(502, R"(["message"])")},
      {{.status = 500, .body = long_body}, status(500, long_body.substr(0, 160) + "…")},
      {{.status = 500, .body = cut_unicode}, status(500, cut_unicode.substr(0, 320) + "…")},
      {{.status = 500, .body = ""}, status(500)},
      {{.status = 503, .body = "\xff\xfe bad"}, status(503)},
  };
  for (const auto& c : cases) EXPECT_EQ(core_error_display(kabrix_http_error(c.in)), c.want) << c.in.body;
}

TEST(GoogleTokenCache, WrittenCompactInOrderAndReadStrictly) {
  EXPECT_EQ(write_token_cache({.url = "https://k.sk/", .token = "t\"1", .exp = -5}),
            R"({"url":"https://k.sk/","token":"t\"1","exp":-5})");
  auto back = read_token_cache(R"({"exp":9,"token":"a","url":"u","extra":[1]})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, "u");
  EXPECT_EQ(back->token, "a");
  EXPECT_EQ(back->exp, 9);
  for (const char* bad : {"", "not json", R"({"url":"u","token":"a"})", R"({"url":"u","token":"a","exp":1.5})",
                          R"({"url":"u","token":null,"exp":1})", R"({"url":"u","url":"v","token":"a","exp":1})"})
    EXPECT_FALSE(read_token_cache(bad)) << bad;
}

TEST(GoogleTokenCache, EmailIsPercentEncodedByteWise) {
  EXPECT_EQ(percent_encode_unreserved("Ja.n-a_~9+x@gmail.com"), "Ja.n-a_~9%2Bx%40gmail.com");
  EXPECT_EQ(percent_encode_unreserved("š /"), "%C5%A1%20%2F");
}

class KabrixVaultTest : public ::testing::Test {
 protected:
  void SetUp() override { old_ = vault_use_backend(std::make_shared<MemoryCredentials>()); }
  void TearDown() override { vault_use_backend(old_); }
  std::shared_ptr<CredentialBackend> old_;
};

TEST_F(KabrixVaultTest, ForgettingATokenNeedsNoValidBase) {
  ASSERT_TRUE(vault_set("kabrix:http://10.0.0.1", "t"));
  ASSERT_TRUE(vault_set("kabrix:https://k.sk", "u"));
  EXPECT_TRUE(forget_kabrix_token(" http://10.0.0.1/ "));
  EXPECT_FALSE(vault_get("kabrix:http://10.0.0.1"));
  EXPECT_TRUE(vault_get("kabrix:https://k.sk"));
}

TEST_F(KabrixVaultTest, RequestsFailBeforeTheNetworkWithoutBaseOrToken) {
  auto shown_status = [](const Result<KabrixReply>& r) { return r ? std::string("ok") : core_error_display(r.error()); };
  // The base is checked before the pairing.
  EXPECT_EQ(shown_status(kabrix_request(KabrixMethod::Get, "http://example.sk", "/api/tarvion/ja")), kKabrixBadUrl);
  EXPECT_EQ(shown_status(kabrix_request(KabrixMethod::Get, "", "/api/tarvion/ja")), kKabrixBadUrl);
  EXPECT_EQ(shown_status(kabrix_request(KabrixMethod::Get, "https://k.invalid", "/api/tarvion/ja")),
            kKabrixNotPairedLong);
  EXPECT_EQ(shown_status(kabrix_request(KabrixMethod::Post, "https://k.invalid", "/api/tarvion/ucty-stav",
                                        {.bearer = KabrixBearer::ShortText, .body = KabrixBody{}})),
            kKabrixNotPairedShort);
}

TEST_F(KabrixVaultTest, GoogleTokenNeedsALinkedInstance) {
  EXPECT_EQ(shown(google_token_via_kabrix("jana@gmail.com")), kGoogleNotLinked);
  // A fresh cached token is answered without any request, even with no pairing left.
  ASSERT_TRUE(vault_set(google_token_key("jana@gmail.com"),
                        write_token_cache({.url = "https://k.invalid", .token = "cached", .exp = 1000})));
  EXPECT_EQ(shown(google_token_via_kabrix_at("jana@gmail.com", 939)), "ok: cached");
  EXPECT_EQ(shown(google_token_via_kabrix_at("jana@gmail.com", 940)), kKabrixNotPairedLong);
}

}  // namespace
}  // namespace tarvion
