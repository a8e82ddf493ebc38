// A Google account against a real Dovecot whose oauth2 passdb asks the companion-platform
// stub about each bearer token: the token comes from the platform through the vault cache,
// and one the server refuses is dropped and fetched once more.
#include "mail/tests/imap_fixture.hpp"
#include "support/kabrix_stub.hpp"
#include "kabrix/google_token.hpp"
#include "mail/imap_client_messages.hpp"

namespace tarvion {
namespace {

using testing::DovecotFixture;
using testing::KabrixStub;

class ImapXoauth2 : public DovecotFixture {
 protected:
  void SetUp() override {
    DovecotFixture::SetUp();
    ASSERT_TRUE(stub_.ok());
    start("--oauth2=" + stub_.url());
    ASSERT_TRUE(vault_set("kabrix_url", stub_.url()));
    ASSERT_TRUE(vault_set("kabrix:" + stub_.url(), stub_.token()));
  }

  Account google_account() const {
    Account a = account();
    a.auth = "google";
    a.email = peer().get("ADDRESS");
    a.username = a.email;
    return a;
  }

  std::string cached_token() const {
    auto text = vault_get(google_token_key(peer().get("ADDRESS")));
    if (!text) return "";
    auto cache = read_token_cache(*text);
    return cache ? cache->token : "";
  }

  // "fetch" for the platform's token service, else the token Dovecot had checked.
  std::vector<std::string> token_traffic() {
    std::vector<std::string> out;
    for (const auto& r : stub_.requests()) {
      if (r.path.starts_with("/api/tarvion/google-token?")) out.push_back("fetch");
      const std::string check = "/oauth2/tokeninfo?access_token=";
      // Dovecot adds empty client_id and client_secret fields after the token.
      if (r.path.starts_with(check)) out.push_back(r.path.substr(check.size(), r.path.find('&') - check.size()));
    }
    return out;
  }

  KabrixStub stub_;
};

TEST_F(ImapXoauth2, TokenFromThePlatformLogsInAndARefusedOneIsReplaced) {
  Account a = google_account();
  auto first = imap_connect(a);
  ASSERT_TRUE(first) << core_error_display(first.error());
  EXPECT_TRUE(imap::imap_select(*first, "INBOX"));
  EXPECT_TRUE(imap_logout(*first));
  EXPECT_EQ(cached_token(), "ya29.stub-1");

  // The cached token is still fresh, but the server no longer takes it.
  stub_.revoke("ya29.stub-1");
  auto second = imap_connect(a);
  ASSERT_TRUE(second) << core_error_display(second.error());
  EXPECT_TRUE(imap::imap_select(*second, "INBOX"));
  EXPECT_TRUE(imap_logout(*second));
  EXPECT_EQ(cached_token(), "ya29.stub-2");
  EXPECT_EQ(token_traffic(),
            (std::vector<std::string>{"fetch", "ya29.stub-1", "ya29.stub-1", "fetch", "ya29.stub-2"}));
}

TEST_F(ImapXoauth2, TokensRefusedTwiceAreTheLoginsError) {
  stub_.revoke();
  // Every token the stub hands out from now on is refused as well.
  stub_.reply({.path = "/api/tarvion/google-token?email=" + percent_encode_unreserved(peer().get("ADDRESS")),
               .body = nlohmann::json{{"access_token", "ya29.neplatny"}, {"expires_in", 3600}, {"email", "x"}}});
  auto s = imap_connect(google_account());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, CoreErrorKind::Imap);
  std::string text = core_error_display(s.error());
  EXPECT_EQ(s.error().id, ErrorId::GoogleLoginRefused) << text;
  EXPECT_TRUE(text.starts_with("IMAP: " + std::string(error_kind_lead(ErrorId::GoogleLoginRefused)))) << text;
  EXPECT_EQ(text.find("ya29."), std::string::npos) << text;
  EXPECT_EQ(token_traffic(), (std::vector<std::string>{"fetch", "ya29.neplatny", "fetch", "ya29.neplatny"}));
}

}  // namespace
}  // namespace tarvion
