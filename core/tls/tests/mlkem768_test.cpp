#include "tls/pq/mlkem768.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tls/pq/keccak.hpp"

namespace tarvion::pq {
namespace {

std::vector<uint8_t> unhex(const std::string& h) {
  std::vector<uint8_t> out(h.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(h.substr(2 * i, 2), nullptr, 16));
  return out;
}

template <size_t N>
std::array<uint8_t, N> arr(const std::string& h) {
  auto v = unhex(h);
  std::array<uint8_t, N> a{};
  EXPECT_EQ(v.size(), N);
  std::copy_n(v.begin(), std::min(N, v.size()), a.begin());
  return a;
}

nlohmann::json cases() {
  std::ifstream in(std::string(TARVION_SOURCE_DIR) + "/core/tls/tests/data/ml-kem-768.json");
  return nlohmann::json::parse(in)["cases"];
}

TEST(MlKem768, KnownAnswers) {
  auto all = cases();
  ASSERT_EQ(all.size(), 8u);
  for (const auto& c : all) {
    MlkemEk ek;
    MlkemDk dk;
    mlkem768_keygen_internal(arr<32>(c["d"]), arr<32>(c["z"]), ek, dk);
    EXPECT_EQ(ek, arr<kMlkemEkBytes>(c["ek"]));
    EXPECT_EQ(dk, arr<kMlkemDkBytes>(c["dk"]));

    MlkemSs ss;
    MlkemCt ct;
    ASSERT_TRUE(mlkem768_encaps_internal(ek, arr<32>(c["m"]), ss, ct));
    EXPECT_EQ(ct, arr<kMlkemCtBytes>(c["ct"]));
    EXPECT_EQ(ss, arr<kMlkemSsBytes>(c["ss"]));

    MlkemSs back;
    ASSERT_TRUE(mlkem768_decaps(dk, ct, back));
    EXPECT_EQ(back, ss);

    // A flipped ciphertext bit is not an error: it yields J(z || c), the rejection secret.
    MlkemSs rejected;
    auto bad = arr<kMlkemCtBytes>(c["ct_modified"]);
    ASSERT_TRUE(mlkem768_decaps(dk, bad, rejected));
    EXPECT_EQ(rejected, arr<kMlkemSsBytes>(c["ss_implicit_rejection"]));
    EXPECT_NE(rejected, ss);
  }
}

// The TLS client keeps its key expanded; the known answers hold through that road too,
// for a key made by key generation and for one expanded from its bytes.
TEST(MlKem768, ExpandedKeysGiveTheKnownAnswers) {
  for (const auto& c : cases()) {
    MlkemEk ek;
    MlkemDecapsKey made;
    mlkem768_keygen_internal(arr<32>(c["d"]), arr<32>(c["z"]), ek, made);
    EXPECT_EQ(ek, arr<kMlkemEkBytes>(c["ek"]));
    EXPECT_EQ(made.dk, arr<kMlkemDkBytes>(c["dk"]));
    MlkemDecapsKey expanded;
    ASSERT_TRUE(mlkem768_expand_decaps_key(arr<kMlkemDkBytes>(c["dk"]), expanded));
    for (const MlkemDecapsKey* key : {&made, &expanded}) {
      MlkemSs ss, rejected;
      mlkem768_decaps(*key, arr<kMlkemCtBytes>(c["ct"]), ss);
      EXPECT_EQ(ss, arr<kMlkemSsBytes>(c["ss"]));
      mlkem768_decaps(*key, arr<kMlkemCtBytes>(c["ct_modified"]), rejected);
      EXPECT_EQ(rejected, arr<kMlkemSsBytes>(c["ss_implicit_rejection"]));
    }
  }
  MlkemEk ek;
  MlkemDk dk;
  ASSERT_TRUE(mlkem768_keygen(ek, dk));
  MlkemDecapsKey key;
  EXPECT_FALSE(mlkem768_expand_decaps_key(std::span(dk).first(kMlkemDkBytes - 1), key));
  dk[kMlkemDkBytes - 40] ^= 1;  // inside the embedded hash of ek
  EXPECT_FALSE(mlkem768_expand_decaps_key(dk, key));
}

TEST(MlKem768, EveryTamperedPositionIsRejectedImplicitly) {
  MlkemEk ek;
  MlkemDk dk;
  ASSERT_TRUE(mlkem768_keygen(ek, dk));
  MlkemSs ss;
  MlkemCt ct;
  ASSERT_TRUE(mlkem768_encaps(ek, ss, ct));
  for (size_t pos : {size_t{0}, size_t{500}, kMlkemCtBytes - 129, kMlkemCtBytes - 1}) {
    MlkemCt bad = ct;
    bad[pos] ^= 0x01;
    MlkemSs out;
    ASSERT_TRUE(mlkem768_decaps(dk, bad, out));
    EXPECT_NE(out, ss) << pos;
  }
}

// A wrong coefficient anywhere in the arithmetic would make decapsulation's re-encryption
// differ and answer the rejection secret, so agreement over many random keys covers
// values the eight known answers do not reach.
TEST(MlKem768, RandomKeysAgree) {
  for (int i = 0; i < 200; ++i) {
    MlkemEk ek;
    MlkemDk dk;
    ASSERT_TRUE(mlkem768_keygen(ek, dk));
    MlkemSs ss, back;
    MlkemCt ct;
    ASSERT_TRUE(mlkem768_encaps(ek, ss, ct));
    ASSERT_TRUE(mlkem768_decaps(dk, ct, back));
    ASSERT_EQ(back, ss) << i;
  }
}

TEST(MlKem768, RefusesMalformedInputs) {
  MlkemEk ek;
  MlkemDk dk;
  ASSERT_TRUE(mlkem768_keygen(ek, dk));
  MlkemSs ss;
  MlkemCt ct;
  // A coefficient of 0xFFF (>= q) in the first position is not a canonical key.
  MlkemEk noncanonical = ek;
  noncanonical[0] = 0xFF;
  noncanonical[1] |= 0x0F;
  EXPECT_FALSE(mlkem768_encaps_internal(noncanonical, MlkemSeed{}, ss, ct));
  EXPECT_FALSE(mlkem768_encaps_internal(std::span(ek).first(100), MlkemSeed{}, ss, ct));
  ASSERT_TRUE(mlkem768_encaps(ek, ss, ct));
  EXPECT_FALSE(mlkem768_decaps(dk, std::span(ct).first(1087), ss));
  MlkemDk wrong_hash = dk;
  wrong_hash[kMlkemDkBytes - 40] ^= 1;
  EXPECT_FALSE(mlkem768_decaps(wrong_hash, ct, ss));
}

// The sponge against OpenSSL's one-shot digests, across block boundaries.
TEST(Keccak, MatchesOpenSsl) {
  for (size_t len : {size_t{0}, size_t{1}, size_t{71}, size_t{72}, size_t{135}, size_t{136}, size_t{168}, size_t{500}}) {
    std::vector<uint8_t> msg(len);
    for (size_t i = 0; i < len; ++i) msg[i] = static_cast<uint8_t>(i * 7 + 3);
    auto ossl = [&](const char* name, size_t outlen) {
      std::vector<uint8_t> out(outlen);
      EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
      EVP_MD_CTX* ctx = EVP_MD_CTX_new();
      EVP_DigestInit_ex(ctx, md, nullptr);
      EVP_DigestUpdate(ctx, msg.data(), msg.size());
      if (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF)
        EVP_DigestFinalXOF(ctx, out.data(), outlen);
      else
        EVP_DigestFinal_ex(ctx, out.data(), nullptr);
      EVP_MD_CTX_free(ctx);
      EVP_MD_free(md);
      return out;
    };
    std::array<uint8_t, 32> h256;
    sha3_256(msg, h256);
    EXPECT_EQ(std::vector<uint8_t>(h256.begin(), h256.end()), ossl("SHA3-256", 32)) << len;
    std::array<uint8_t, 64> h512;
    sha3_512(msg, h512);
    EXPECT_EQ(std::vector<uint8_t>(h512.begin(), h512.end()), ossl("SHA3-512", 64)) << len;
    // Squeezing in uneven pieces must continue one stream.
    Shake128 x;
    x.absorb(msg);
    std::vector<uint8_t> out(400);
    x.squeeze(std::span(out).first(5));
    x.squeeze(std::span(out).subspan(5, 200));
    x.squeeze(std::span(out).subspan(205));
    EXPECT_EQ(out, ossl("SHAKE128", 400)) << len;
    std::vector<uint8_t> o256(300);
    shake256(msg, o256);
    EXPECT_EQ(o256, ossl("SHAKE256", 300)) << len;
    // So must absorbing in pieces that cut lanes.
    Shake256 pieces;
    size_t cut1 = std::min<size_t>(3, len), cut2 = std::min<size_t>(cut1 + 13, len);
    pieces.absorb(std::span(msg).first(cut1));
    pieces.absorb(std::span(msg).subspan(cut1, cut2 - cut1));
    pieces.absorb(std::span(msg).subspan(cut2));
    std::vector<uint8_t> p256(300);
    pieces.squeeze(p256);
    EXPECT_EQ(p256, o256) << len;
  }
}

// The paired sponge must give each input's own stream, block after block.
TEST(Keccak, SpongePairGivesEachStreamOfItsOwn) {
  for (auto [rate, len] : {std::pair<size_t, size_t>{168, 34}, {136, 33}, {168, 0}, {136, 135}}) {
    std::vector<uint8_t> in0(len), in1(len);
    for (size_t i = 0; i < len; ++i) {
      in0[i] = static_cast<uint8_t>(i * 5 + 1);
      in1[i] = static_cast<uint8_t>(i * 11 + 2);
    }
    SpongePair pair(rate, 0x1F, in0, in1);
    Sponge one0(rate, 0x1F), one1(rate, 0x1F);
    one0.absorb(in0);
    one1.absorb(in1);
    for (int block = 0; block < 3; ++block) {
      std::vector<uint8_t> p0(rate), p1(rate), o0(rate), o1(rate);
      pair.squeeze_block(p0, p1);
      one0.squeeze(o0);
      one1.squeeze(o1);
      EXPECT_EQ(p0, o0) << rate << " " << len << " " << block;
      EXPECT_EQ(p1, o1) << rate << " " << len << " " << block;
    }
  }
}

}  // namespace
}  // namespace tarvion::pq
