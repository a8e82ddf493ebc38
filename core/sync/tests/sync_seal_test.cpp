/*
 * Checks the sealing of the profile text against stored vectors, with fresh nonces and with
 * damaged input. The fixture fills the key from the first vector before each test.
 * seal_profile_blob takes the nonce from the caller, which makes its blob comparable with a stored
 * one, while encrypt_profile_blob gives a different blob each time.
 */
#include "sync/sync_seal.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "sync/tests/sync_vectors.hpp"

namespace tarvion {
namespace {

const std::string kWrong = "nesprávne hlavné heslo alebo poškodený profil";

template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "ok" : core_error_display(r.error());
}

class SyncSeal : public ::testing::Test {
 protected:
  void SetUp() override {
    vectors_ = testing::sync_vectors()["seal"];
    // The vectors are all sealed and opened with this one key, so each must have been made with
    // it.
    auto key = testing::bytes_of_hex(vectors_[0]["key"].get<std::string>());
    std::copy(key.begin(), key.end(), keys_.key.begin());
  }
  nlohmann::json vectors_;
  SyncKeys keys_;
};

TEST_F(SyncSeal, KnownAnswersBothWays) {
  for (const auto& c : vectors_) {
    auto nonce_bytes = testing::bytes_of_hex(c["nonce"].get<std::string>());
    std::array<unsigned char, kSealNonceBytes> nonce{};
    std::copy(nonce_bytes.begin(), nonce_bytes.end(), nonce.begin());
    const std::string plain = c["plaintext"];
    EXPECT_EQ(seal_profile_blob(keys_, nonce, plain).value_or("?"), c["blob"]);
    EXPECT_EQ(decrypt_profile_blob(keys_, c["blob"].get<std::string>()).value_or("?"), plain);
  }
}

TEST_F(SyncSeal, FreshNonceEveryTimeAndTheEmptyText) {
  auto a = encrypt_profile_blob(keys_, "{\"profile\":1}");
  auto b = encrypt_profile_blob(keys_, "{\"profile\":1}");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(decrypt_profile_blob(keys_, *a).value_or("?"), "{\"profile\":1}");
  EXPECT_EQ(decrypt_profile_blob(keys_, *b).value_or("?"), "{\"profile\":1}");
  // Sealing adds 28 bytes to the 13 of the text. The empty text therefore gives 28 bytes, which
  // base64 writes as ten groups of four, 40 characters ending in "==".
  EXPECT_EQ(base64_decode_strict(*a)->size(), 13u + 28u);

  auto empty = encrypt_profile_blob(keys_, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 40u);
  EXPECT_TRUE(empty->ends_with("=="));
  EXPECT_EQ(decrypt_profile_blob(keys_, " \r\n" + *empty + "\n\t ").value_or("?"), "");
}

TEST_F(SyncSeal, RefusalsByKind) {
  auto good = *encrypt_profile_blob(keys_, "obsah!");
  auto raw = *base64_decode_strict(good);
  std::string flipped = raw;
  flipped[14] ^= 1;
  SyncKeys other = keys_;
  other.key[0] ^= 1;
  // Six sealed characters give 34 bytes, one more than a multiple of three, so there is padding to
  // remove.
  std::string unpadded = good;
  while (unpadded.back() == '=') unpadded.pop_back();
  // Three bytes 0xfb encode as "+/v7", so both characters that differ between the two alphabets
  // occur and get swapped.
  std::string url_alphabet = base64_encode(std::string(12, '\xfb') + std::string(16, '\xff'));
  for (char& ch : url_alphabet) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;

  // An empty or 12-byte blob is called damaged, while 13 and 27 bytes already give the
  // wrong-password text, though both are shorter than the 28 bytes sealing adds.
  struct Case {
    std::string blob;
    std::string want;
    bool prefix = false;
  } cases[] = {
      {base64_encode(flipped), kWrong},
      {base64_encode(raw.substr(0, 12)), "blob je poškodený"},
      {"", "blob je poškodený"},
      {base64_encode(raw.substr(0, 13)), kWrong},
      {base64_encode(raw.substr(0, 27)), kWrong},
      {unpadded, "profil zo servera synchronizácie sa nedá prečítať — ", true},
      {url_alphabet, "profil zo servera synchronizácie sa nedá prečítať — ", true},
  };
  for (const auto& c : cases) {
    auto got = outcome(decrypt_profile_blob(keys_, c.blob));
    if (c.prefix) {
      EXPECT_TRUE(got.starts_with(c.want)) << c.blob << " -> " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.blob;
    }
  }
  EXPECT_EQ(outcome(decrypt_profile_blob(other, good)), kWrong);
}

}  // namespace
}  // namespace tarvion
