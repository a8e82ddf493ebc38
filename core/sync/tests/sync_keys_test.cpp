#include "sync/sync_keys.hpp"

#include <gtest/gtest.h>

#include "sync/tests/sync_vectors.hpp"

namespace tarvion {
namespace {

using testing::hex_of;

TEST(SyncKeys, MatchTheIndependentlyMadeVectors) {
  auto v = testing::sync_vectors();
  ASSERT_EQ(v["iterations"], kSyncIterations);
  for (const auto& c : v["kdf"]) {
    auto keys = derive_sync_keys(c["email"].get<std::string>(), c["password"].get<std::string>());
    ASSERT_TRUE(keys);
    EXPECT_EQ(hex_of(keys->key.data(), keys->key.size()), c["key"]) << c["email"] << " / " << c["password"];
    EXPECT_EQ(keys->token, c["token"]) << c["email"];
    ASSERT_EQ(keys->token.size(), 43u);
    EXPECT_EQ(keys->token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  }
  // The table holds the pairs the rules are about: other capitals and blanks around the
  // e-mail give the same keys, a trailing blank in the password other ones.
  EXPECT_EQ(v["kdf"][0]["token"], v["kdf"][1]["token"]);
  EXPECT_NE(v["kdf"][0]["token"], v["kdf"][2]["token"]);
  EXPECT_GT(v["kdf"][3]["password"].get<std::string>().size(), 64u);
}

TEST(SyncKeys, VaultKeyOfTheNormalisedEmail) {
  EXPECT_EQ(sync_password_key(" \u00a0Jana@Príklad.SK\t"), "sync:jana@príklad.sk");
  EXPECT_EQ(normalized_sync_email("ŽOFIA@X.SK"), "žofia@x.sk");
}

}  // namespace
}  // namespace tarvion
