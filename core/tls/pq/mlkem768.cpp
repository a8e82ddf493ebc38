#include "tls/pq/mlkem768.hpp"

#include <openssl/crypto.h>

#include <cstring>
#include <numeric>

#include "base/ids.hpp"
#include "tls/pq/keccak.hpp"
#include "tls/pq/mlkem_poly.hpp"

namespace tarvion::pq {

namespace {

constexpr int kK = static_cast<int>(kDotTerms);
constexpr int kN = kRingN;
constexpr int16_t kQ = kRingQ;
constexpr int kDu = 10;
constexpr int kDv = 4;
constexpr size_t kPolyBytes = 384;  // twelve bits per coefficient
constexpr size_t kPkeEkBytes = kPolyBytes * kK + 32;
constexpr size_t kC1Bytes = 32 * kDu * kK;

using PolyVec = std::array<Poly, kK>;
using Matrix = std::array<PolyVec, kK>;
using CacheVec = std::array<PolyMulCache, kK>;

// ---- byte encodings ----

// D-bit values, little-endian bit order: G coefficients fill B whole bytes (at most 64
// bits), so each group goes through one 64-bit word.
template <int D>
struct Packing {
  static constexpr int kGroup = 8 / std::gcd(D, 8);
  static constexpr int kBytes = kGroup * D / 8;
};

template <int D>
void pack(const Poly& f, uint8_t* out) {
  using P = Packing<D>;
  for (int g = 0; g < kN / P::kGroup; ++g) {
    uint64_t word = 0;
    for (int j = 0; j < P::kGroup; ++j) word |= uint64_t{static_cast<uint16_t>(f[P::kGroup * g + j])} << (D * j);
    for (int b = 0; b < P::kBytes; ++b) out[P::kBytes * g + b] = static_cast<uint8_t>(word >> (8 * b));
  }
}

template <int D>
void unpack(const uint8_t* in, Poly& f) {
  using P = Packing<D>;
  for (int g = 0; g < kN / P::kGroup; ++g) {
    uint64_t word = 0;
    for (int b = 0; b < P::kBytes; ++b) word |= uint64_t{in[P::kBytes * g + b]} << (8 * b);
    for (int j = 0; j < P::kGroup; ++j)
      f[P::kGroup * g + j] = static_cast<int16_t>((word >> (D * j)) & ((1u << D) - 1));
  }
}

// Twelve-bit values taken mod q: a value of q or more loses q (one subtraction covers
// 4095), chosen by the sign mask rather than a branch.
void decode12(const uint8_t* in, Poly& f) {
  unpack<12>(in, f);
  for (auto& c : f) {
    int16_t r = static_cast<int16_t>(c - kQ);
    c = static_cast<int16_t>(r + ((r >> 15) & kQ));
  }
}

// Floor division by q for x < 2^24 by multiply and shift: with m = ceil(2^36 / q) the
// error m*q - 2^36 = 1655 keeps 1655 * x below 2^36, so the quotient is exact and no
// division instruction with data-dependent timing is emitted.
constexpr uint32_t div_q(uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * 20642679) >> 36); }

// Round(2^D x / q) mod 2^D, for canonical coefficients.
template <int D>
void compress(Poly& f) {
  for (auto& c : f)
    c = static_cast<int16_t>(div_q((static_cast<uint32_t>(c) << D) + kQ / 2) & ((1u << D) - 1));
}

template <int D>
void decompress(Poly& f) {
  for (auto& c : f) c = static_cast<int16_t>((static_cast<uint32_t>(c) * kQ + (1u << (D - 1))) >> D);
}

// ---- sampling ----

// Twelve-bit candidates below q, in order, from SHAKE128 output. The buffer is the
// matrix's public seed's stream, so branching on it reveals nothing secret; the first
// loop writes both candidates and keeps them by advancing the count, which spares a
// mispredicted branch on every fifth one.
int take_uniform(const uint8_t* buf, size_t len, Poly& a, int n) {
  size_t p = 0;
  for (; n < kN - 1 && p + 3 <= len; p += 3) {
    uint16_t d1 = static_cast<uint16_t>(buf[p] | ((buf[p + 1] & 0x0F) << 8));
    uint16_t d2 = static_cast<uint16_t>((buf[p + 1] >> 4) | (buf[p + 2] << 4));
    a[n] = static_cast<int16_t>(d1);
    n += d1 < kQ;
    a[n] = static_cast<int16_t>(d2);
    n += d2 < kQ;
  }
  for (; n < kN && p + 3 <= len; p += 3) {
    uint16_t d1 = static_cast<uint16_t>(buf[p] | ((buf[p + 1] & 0x0F) << 8));
    uint16_t d2 = static_cast<uint16_t>((buf[p + 1] >> 4) | (buf[p + 2] << 4));
    if (d1 < kQ) a[n++] = static_cast<int16_t>(d1);
    if (d2 < kQ && n < kN) a[n++] = static_cast<int16_t>(d2);
  }
  return n;
}

// Uniform sampling of two polynomials from SHAKE128(rho || x || y), the two streams
// stepped together; three blocks are nearly always enough.
void sample_uniform_pair(const uint8_t rho[32], const uint8_t index[2][2], Poly* out[2]) {
  uint8_t seeds[2][34];
  for (int k = 0; k < 2; ++k) {
    std::memcpy(seeds[k], rho, 32);
    seeds[k][32] = index[k][0];
    seeds[k][33] = index[k][1];
  }
  SpongePair xof(168, 0x1F, seeds[0], seeds[1]);
  uint8_t buf[2][3 * 168];
  for (int b = 0; b < 3; ++b) xof.squeeze_block(std::span(buf[0]).subspan(168 * b, 168), std::span(buf[1]).subspan(168 * b, 168));
  int n[2] = {take_uniform(buf[0], sizeof buf[0], *out[0], 0), take_uniform(buf[1], sizeof buf[1], *out[1], 0)};
  while (n[0] < kN || n[1] < kN) {
    xof.squeeze_block(std::span(buf[0]).first(168), std::span(buf[1]).first(168));
    for (int k = 0; k < 2; ++k) n[k] = take_uniform(buf[k], 168, *out[k], n[k]);
  }
}

// A[i][j] = SampleNTT(rho || j || i); the transposed matrix, which encryption uses, is
// sampled with the two indices swapped rather than copied. The nine entries go in pairs,
// the last one paired with a copy of itself.
void expand_matrix(const uint8_t rho[32], bool transposed, Matrix& a) {
  constexpr int kEntries = kK * kK;
  Poly spare;
  for (int e = 0; e < kEntries; e += 2) {
    uint8_t index[2][2];
    Poly* out[2];
    for (int k = 0; k < 2; ++k) {
      int entry = std::min(e + k, kEntries - 1);
      auto row = static_cast<uint8_t>(entry / kK), col = static_cast<uint8_t>(entry % kK);
      index[k][0] = transposed ? row : col;
      index[k][1] = transposed ? col : row;
      out[k] = e + k < kEntries ? &a[row][col] : &spare;
    }
    sample_uniform_pair(rho, index, out);
  }
}

// Centred binomial samples with eta = 2 from PRF(s, nonce) = SHAKE256(s || nonce), for
// nonces first, first + 1, ..., two streams at a time. Each coefficient is
// (b0 + b1) - (b2 + b3) of four bits; the pair sums of 32 bits come from one masked add.
void sample_cbd2(const uint8_t s[32], uint8_t first_nonce, std::span<Poly* const> out) {
  uint8_t in[2][33];
  uint8_t buf[2][128];
  for (size_t p = 0; p < out.size(); p += 2) {
    for (int k = 0; k < 2; ++k) {
      std::memcpy(in[k], s, 32);
      in[k][32] = static_cast<uint8_t>(first_nonce + std::min(p + k, out.size() - 1));
    }
    SpongePair prf(136, 0x1F, in[0], in[1]);
    prf.squeeze_block(buf[0], buf[1]);
    for (size_t k = 0; k < 2 && p + k < out.size(); ++k) {
      Poly& f = *out[p + k];
      for (int w = 0; w < kN / 8; ++w) {
        const uint8_t* b = buf[k] + 4 * w;
        uint32_t t = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        uint32_t d = (t & 0x55555555) + ((t >> 1) & 0x55555555);
        for (int j = 0; j < 8; ++j) {
          int x = static_cast<int>((d >> (4 * j)) & 3), y = static_cast<int>((d >> (4 * j + 2)) & 3);
          f[8 * w + j] = static_cast<int16_t>(x - y);
        }
      }
    }
  }
  OPENSSL_cleanse(buf, sizeof buf);
  OPENSSL_cleanse(in, sizeof in);
}

void ntt_vec(PolyVec& v, CacheVec* cache) {
  for (int i = 0; i < kK; ++i) {
    poly_ntt(v[i]);
    if (cache) poly_mul_cache(v[i], (*cache)[i]);
  }
}

// ---- hashes ----

void g_hash(const uint8_t* in, size_t len, uint8_t out[64]) {
  sha3_512(std::span<const uint8_t>(in, len), std::span<uint8_t, 64>(out, 64));
}
void h_hash(std::span<const uint8_t> in, uint8_t out[32]) { sha3_256(in, std::span<uint8_t, 32>(out, 32)); }

// ---- K-PKE ----

struct EncryptSecrets {
  PolyVec y{}, e1{};
  CacheVec y_cache{};
  Poly e2{}, work{}, mu{};
  ~EncryptSecrets() { OPENSSL_cleanse(this, sizeof *this); }
};

// t_hat in [0, q); a_t the transposed matrix.
void pke_encrypt(const PolyVec& t_hat, const Matrix& a_t, const uint8_t m[32], const uint8_t r[32], uint8_t* ct) {
  EncryptSecrets sec;
  Poly* noise[] = {&sec.y[0], &sec.y[1], &sec.y[2], &sec.e1[0], &sec.e1[1], &sec.e1[2], &sec.e2};
  sample_cbd2(r, 0, noise);
  ntt_vec(sec.y, &sec.y_cache);
  for (int i = 0; i < kK; ++i) {
    Poly& u = sec.work;
    poly_dot(u, a_t[i], sec.y, sec.y_cache);
    poly_inv_ntt(u);
    poly_add(u, sec.e1[i]);
    poly_canonical(u);
    compress<kDu>(u);
    pack<kDu>(u, ct + 32 * kDu * i);
  }
  Poly& v = sec.work;
  poly_dot(v, t_hat, sec.y, sec.y_cache);
  poly_inv_ntt(v);
  poly_add(v, sec.e2);
  unpack<1>(m, sec.mu);
  decompress<1>(sec.mu);
  poly_add(v, sec.mu);
  poly_canonical(v);
  compress<kDv>(v);
  pack<kDv>(v, ct + kC1Bytes);
}

void pke_decrypt(const PolyVec& s_hat, const CacheVec& s_cache, const uint8_t* ct, uint8_t m[32]) {
  PolyVec u;
  for (int i = 0; i < kK; ++i) {
    unpack<kDu>(ct + 32 * kDu * i, u[i]);
    decompress<kDu>(u[i]);
    poly_ntt(u[i]);
  }
  Poly w, v;
  poly_dot(w, u, s_hat, s_cache);
  poly_inv_ntt(w);
  unpack<kDv>(ct + kC1Bytes, v);
  decompress<kDv>(v);
  poly_sub(v, w);  // m' = v - s^T u, kept in v
  poly_canonical(v);
  compress<1>(v);
  pack<1>(v, m);
  OPENSSL_cleanse(w.data(), sizeof w);
  OPENSSL_cleanse(v.data(), sizeof v);
}

// The encryption key's vector; fails on a coefficient of q or more (the key is public,
// so the check may branch).
bool decode_ek_vector(const uint8_t* ek, PolyVec& t_hat) {
  for (int i = 0; i < kK; ++i) {
    unpack<12>(ek + kPolyBytes * i, t_hat[i]);
    for (int16_t c : t_hat[i])
      if (c >= kQ) return false;
  }
  return true;
}

struct KeygenSecrets {
  PolyVec e{};
  uint8_t g_in[33]{};
  uint8_t g_out[64]{};
  ~KeygenSecrets() { OPENSSL_cleanse(this, sizeof *this); }
};

struct KemSecrets {
  uint8_t g_in[64]{};   // m || H(ek)
  uint8_t g_out[64]{};  // K || r
  ~KemSecrets() { OPENSSL_cleanse(this, sizeof *this); }
};

// dk = dk_pke || ek || H(ek) || z
constexpr size_t kDkEkOffset = kPolyBytes * kK;
constexpr size_t kDkHashOffset = kDkEkOffset + kPkeEkBytes;
constexpr size_t kDkZOffset = kDkHashOffset + 32;

}  // namespace

MlkemDecapsKey::~MlkemDecapsKey() { OPENSSL_cleanse(this, sizeof *this); }

void mlkem768_keygen_internal(const MlkemSeed& d, const MlkemSeed& z, MlkemEk& ek, MlkemDecapsKey& key) {
  KeygenSecrets sec;
  std::memcpy(sec.g_in, d.data(), 32);
  sec.g_in[32] = kK;
  g_hash(sec.g_in, 33, sec.g_out);
  const uint8_t* rho = sec.g_out;
  const uint8_t* sigma = sec.g_out + 32;
  Matrix a;
  expand_matrix(rho, false, a);
  Poly* noise[] = {&key.s_hat[0], &key.s_hat[1], &key.s_hat[2], &sec.e[0], &sec.e[1], &sec.e[2]};
  sample_cbd2(sigma, 0, noise);
  ntt_vec(key.s_hat, &key.s_cache);
  ntt_vec(sec.e, nullptr);
  for (int i = 0; i < kK; ++i) {
    Poly& t = key.t_hat[i];
    poly_dot(t, a[i], key.s_hat, key.s_cache);
    poly_to_mont(t);
    poly_add(t, sec.e[i]);
    poly_canonical(t);
    pack<12>(t, ek.data() + kPolyBytes * i);
  }
  std::memcpy(ek.data() + kPolyBytes * kK, rho, 32);
  for (int i = 0; i < kK; ++i)
    for (int j = 0; j < kK; ++j) key.a_t[i][j] = a[j][i];
  for (int i = 0; i < kK; ++i) {
    poly_canonical(key.s_hat[i]);
    pack<12>(key.s_hat[i], key.dk.data() + kPolyBytes * i);
  }
  std::memcpy(key.dk.data() + kDkEkOffset, ek.data(), kMlkemEkBytes);
  h_hash(ek, key.dk.data() + kDkHashOffset);
  std::memcpy(key.dk.data() + kDkZOffset, z.data(), 32);
}

void mlkem768_keygen_internal(const MlkemSeed& d, const MlkemSeed& z, MlkemEk& ek, MlkemDk& dk) {
  MlkemDecapsKey key;
  mlkem768_keygen_internal(d, z, ek, key);
  dk = key.dk;
}

bool mlkem768_encaps_internal(std::span<const uint8_t> ek, const MlkemSeed& m, MlkemSs& ss, MlkemCt& ct) {
  if (ek.size() != kMlkemEkBytes) return false;
  PolyVec t_hat;
  if (!decode_ek_vector(ek.data(), t_hat)) return false;
  Matrix a_t;
  expand_matrix(ek.data() + kPolyBytes * kK, true, a_t);
  KemSecrets sec;
  std::memcpy(sec.g_in, m.data(), 32);
  h_hash(ek, sec.g_in + 32);
  g_hash(sec.g_in, 64, sec.g_out);
  pke_encrypt(t_hat, a_t, m.data(), sec.g_out + 32, ct.data());
  std::memcpy(ss.data(), sec.g_out, 32);
  return true;
}

bool mlkem768_expand_decaps_key(std::span<const uint8_t> dk, MlkemDecapsKey& key) {
  if (dk.size() != kMlkemDkBytes) return false;
  const uint8_t* ek = dk.data() + kDkEkOffset;
  uint8_t check[32];
  h_hash(std::span<const uint8_t>(ek, kPkeEkBytes), check);
  if (CRYPTO_memcmp(check, dk.data() + kDkHashOffset, 32) != 0) return false;
  std::memcpy(key.dk.data(), dk.data(), kMlkemDkBytes);
  for (int i = 0; i < kK; ++i) {
    decode12(dk.data() + kPolyBytes * i, key.s_hat[i]);
    poly_mul_cache(key.s_hat[i], key.s_cache[i]);
    // The key inside dk is taken mod q as it stands, as decapsulation's re-encryption does.
    decode12(ek + kPolyBytes * i, key.t_hat[i]);
  }
  expand_matrix(ek + kPolyBytes * kK, true, key.a_t);
  return true;
}

void mlkem768_decaps(const MlkemDecapsKey& key, std::span<const uint8_t, kMlkemCtBytes> ct, MlkemSs& ss) {
  const uint8_t* h = key.dk.data() + kDkHashOffset;
  const uint8_t* z = key.dk.data() + kDkZOffset;
  KemSecrets sec;
  pke_decrypt(key.s_hat, key.s_cache, ct.data(), sec.g_in);
  std::memcpy(sec.g_in + 32, h, 32);
  g_hash(sec.g_in, 64, sec.g_out);  // K' || r'

  uint8_t reject[32];
  Shake256 j;
  j.absorb(std::span<const uint8_t>(z, 32));
  j.absorb(ct);
  j.squeeze(reject);

  MlkemCt again;
  pke_encrypt(key.t_hat, key.a_t, sec.g_in, sec.g_out + 32, again.data());
  // mask is all ones when the ciphertexts match.
  uint8_t mask = static_cast<uint8_t>((static_cast<unsigned>(CRYPTO_memcmp(again.data(), ct.data(), kMlkemCtBytes) != 0) - 1u));
  for (int i = 0; i < 32; ++i) ss[i] = static_cast<uint8_t>((sec.g_out[i] & mask) | (reject[i] & ~mask));
  OPENSSL_cleanse(reject, sizeof reject);
  OPENSSL_cleanse(again.data(), again.size());
}

bool mlkem768_decaps(std::span<const uint8_t> dk, std::span<const uint8_t> ct, MlkemSs& ss) {
  if (ct.size() != kMlkemCtBytes) return false;
  MlkemDecapsKey key;
  if (!mlkem768_expand_decaps_key(dk, key)) return false;
  mlkem768_decaps(key, ct.first<kMlkemCtBytes>(), ss);
  return true;
}

template <class Key>
Status keygen_from_random(MlkemEk& ek, Key& key) {
  MlkemSeed seeds[2];
  if (auto r = random_bytes(seeds, sizeof seeds); !r) return r;
  mlkem768_keygen_internal(seeds[0], seeds[1], ek, key);
  OPENSSL_cleanse(seeds, sizeof seeds);
  return {};
}

Status mlkem768_keygen(MlkemEk& ek, MlkemDk& dk) { return keygen_from_random(ek, dk); }
Status mlkem768_keygen(MlkemEk& ek, MlkemDecapsKey& key) { return keygen_from_random(ek, key); }

Status mlkem768_encaps(std::span<const uint8_t> ek, MlkemSs& ss, MlkemCt& ct) {
  MlkemSeed m;
  if (auto r = random_bytes(m.data(), m.size()); !r) return r;
  bool ok = mlkem768_encaps_internal(ek, m, ss, ct);
  OPENSSL_cleanse(m.data(), m.size());
  if (!ok) return fail(CoreErrorKind::Tls, "invalid ML-KEM encapsulation key");
  return {};
}

}  // namespace tarvion::pq
