#include "tls/pq/mlkem768.hpp"

#include <openssl/crypto.h>

#include <cstring>

#include "tls/pq/keccak.hpp"
#include "base/ids.hpp"

namespace tarvion::pq {

namespace {

constexpr int kN = 256;
constexpr int kK = 3;
constexpr uint32_t kQ = 3329;
constexpr int kDu = 10;
constexpr int kDv = 4;
constexpr size_t kPolyBytes = 384;  // twelve bits per coefficient
constexpr size_t kPkeEkBytes = kPolyBytes * kK + 32;
constexpr size_t kC1Bytes = 32 * kDu * kK;

using Poly = std::array<uint16_t, kN>;  // coefficients always in [0, q)
using PolyVec = std::array<Poly, kK>;

// Floor division by q for x < 2^24 by multiply and shift: with m = ceil(2^36 / q) the
// error m*q - 2^36 = 1655 keeps 1655 * x below 2^36, so the quotient is exact and no
// division instruction with data-dependent timing is emitted.
constexpr uint32_t div_q(uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * 20642679) >> 36); }
constexpr uint16_t reduce(uint32_t x) { return static_cast<uint16_t>(x - div_q(x) * kQ); }  // x < 2^24
constexpr uint16_t mulq(uint16_t a, uint16_t b) {
  uint32_t p = uint32_t{a} * b;  // < 2^24
  return reduce(p);
}
constexpr uint16_t addq(uint16_t a, uint16_t b) { return reduce(uint32_t{a} + b); }
constexpr uint16_t subq(uint16_t a, uint16_t b) { return reduce(uint32_t{a} + kQ - b); }

constexpr uint16_t powq(uint32_t base, unsigned e) {
  uint32_t r = 1;
  for (unsigned i = 0; i < e; ++i) r = (r * base) % kQ;
  return static_cast<uint16_t>(r);
}
constexpr unsigned bitrev7(unsigned v) {
  unsigned r = 0;
  for (int i = 0; i < 7; ++i) r |= ((v >> i) & 1) << (6 - i);
  return r;
}
constexpr std::array<uint16_t, 128> make_zetas() {
  std::array<uint16_t, 128> z{};
  for (unsigned i = 0; i < 128; ++i) z[i] = powq(17, bitrev7(i));
  return z;
}
constexpr std::array<uint16_t, 128> make_gammas() {
  std::array<uint16_t, 128> g{};
  for (unsigned i = 0; i < 128; ++i) g[i] = powq(17, 2 * bitrev7(i) + 1);
  return g;
}
constexpr auto kZetas = make_zetas();
constexpr auto kGammas = make_gammas();

void ntt(Poly& f) {
  unsigned i = 1;
  for (int len = 128; len >= 2; len /= 2)
    for (int start = 0; start < kN; start += 2 * len) {
      uint16_t zeta = kZetas[i++];
      for (int j = start; j < start + len; ++j) {
        uint16_t t = mulq(zeta, f[j + len]);
        f[j + len] = subq(f[j], t);
        f[j] = addq(f[j], t);
      }
    }
}

void inv_ntt(Poly& f) {
  unsigned i = 127;
  for (int len = 2; len <= 128; len *= 2)
    for (int start = 0; start < kN; start += 2 * len) {
      uint16_t zeta = kZetas[i--];
      for (int j = start; j < start + len; ++j) {
        uint16_t t = f[j];
        f[j] = addq(t, f[j + len]);
        f[j + len] = mulq(zeta, subq(f[j + len], t));
      }
    }
  for (auto& c : f) c = mulq(c, 3303);  // 128^-1 mod q
}

// h += f * g in the NTT domain.
void mul_acc(Poly& h, const Poly& f, const Poly& g) {
  for (int i = 0; i < 128; ++i) {
    uint16_t a0 = f[2 * i], a1 = f[2 * i + 1], b0 = g[2 * i], b1 = g[2 * i + 1];
    uint16_t c0 = addq(mulq(a0, b0), mulq(mulq(a1, b1), kGammas[i]));
    uint16_t c1 = addq(mulq(a0, b1), mulq(a1, b0));
    h[2 * i] = addq(h[2 * i], c0);
    h[2 * i + 1] = addq(h[2 * i + 1], c1);
  }
}

void add_to(Poly& h, const Poly& f) {
  for (int i = 0; i < kN; ++i) h[i] = addq(h[i], f[i]);
}

// Uniform sampling from SHAKE128(rho || j || i); rejection depends on public data only.
void sample_ntt(const uint8_t rho[32], uint8_t j, uint8_t i, Poly& a) {
  Shake128 xof;
  uint8_t seed[34];
  std::memcpy(seed, rho, 32);
  seed[32] = j;
  seed[33] = i;
  xof.absorb(seed);
  int n = 0;
  uint8_t block[168];
  while (n < kN) {
    xof.squeeze(block);
    for (size_t p = 0; p + 3 <= sizeof block && n < kN; p += 3) {
      uint16_t d1 = static_cast<uint16_t>(block[p] | ((block[p + 1] & 0x0F) << 8));
      uint16_t d2 = static_cast<uint16_t>((block[p + 1] >> 4) | (block[p + 2] << 4));
      if (d1 < kQ) a[n++] = d1;
      if (d2 < kQ && n < kN) a[n++] = d2;
    }
  }
}

void expand_matrix(const uint8_t rho[32], std::array<PolyVec, kK>& a) {
  for (int i = 0; i < kK; ++i)
    for (int j = 0; j < kK; ++j) sample_ntt(rho, static_cast<uint8_t>(j), static_cast<uint8_t>(i), a[i][j]);
}

// Centred binomial sample with eta = 2 from PRF(s, nonce) = SHAKE256(s || nonce).
void sample_cbd2(const uint8_t s[32], uint8_t nonce, Poly& f) {
  uint8_t in[33];
  std::memcpy(in, s, 32);
  in[32] = nonce;
  uint8_t buf[128];
  shake256(in, buf);
  for (int i = 0; i < kN; ++i) {
    // four bits per coefficient: two for x, two for y
    unsigned bits = (buf[i / 2] >> (4 * (i % 2))) & 0x0F;
    unsigned x = (bits & 1) + ((bits >> 1) & 1);
    unsigned y = ((bits >> 2) & 1) + ((bits >> 3) & 1);
    f[i] = reduce(x + kQ - y);
  }
  OPENSSL_cleanse(buf, sizeof buf);
  OPENSSL_cleanse(in, sizeof in);
}

void encode12(const Poly& f, uint8_t* out) {
  for (int i = 0; i < kN / 2; ++i) {
    uint16_t a = f[2 * i], b = f[2 * i + 1];
    out[3 * i] = static_cast<uint8_t>(a);
    out[3 * i + 1] = static_cast<uint8_t>((a >> 8) | (b << 4));
    out[3 * i + 2] = static_cast<uint8_t>(b >> 4);
  }
}

// Raw twelve-bit values (not reduced); the caller decides what an out-of-range one means.
void decode12_raw(const uint8_t* in, std::array<uint16_t, kN>& f) {
  for (int i = 0; i < kN / 2; ++i) {
    f[2 * i] = static_cast<uint16_t>(in[3 * i] | ((in[3 * i + 1] & 0x0F) << 8));
    f[2 * i + 1] = static_cast<uint16_t>((in[3 * i + 1] >> 4) | (in[3 * i + 2] << 4));
  }
}

void decode12(const uint8_t* in, Poly& f) {
  decode12_raw(in, f);
  for (auto& c : f) c = reduce(c);
}

template <int D>
void encode_bits(const std::array<uint16_t, kN>& f, uint8_t* out) {
  std::memset(out, 0, 32 * D);
  unsigned bit = 0;
  for (int i = 0; i < kN; ++i)
    for (int b = 0; b < D; ++b, ++bit) out[bit / 8] |= static_cast<uint8_t>(((f[i] >> b) & 1) << (bit % 8));
}

template <int D>
void decode_bits(const uint8_t* in, std::array<uint16_t, kN>& f) {
  unsigned bit = 0;
  for (int i = 0; i < kN; ++i) {
    uint16_t v = 0;
    for (int b = 0; b < D; ++b, ++bit) v |= static_cast<uint16_t>(((in[bit / 8] >> (bit % 8)) & 1) << b);
    f[i] = v;
  }
}

template <int D>
uint16_t compress(uint16_t x) {
  return static_cast<uint16_t>(div_q((uint32_t{x} << D) + kQ / 2) & ((1u << D) - 1));
}
template <int D>
uint16_t decompress(uint16_t y) {
  return static_cast<uint16_t>((uint32_t{y} * kQ + (1u << (D - 1))) >> D);
}

template <int D>
void compress_poly(const Poly& f, std::array<uint16_t, kN>& out) {
  for (int i = 0; i < kN; ++i) out[i] = compress<D>(f[i]);
}
template <int D>
void decompress_poly(std::array<uint16_t, kN>& f) {
  for (auto& c : f) c = decompress<D>(c);
}

struct Secrets {
  // Everything secret of one operation, so that one cleanse covers it.
  PolyVec s{}, e{}, y{}, e1{};
  Poly e2{}, mu{}, w{};
  uint8_t g_out[64]{};
  uint8_t g_in[64]{};
  ~Secrets() { OPENSSL_cleanse(this, sizeof *this); }
};

void g_hash(const uint8_t* in, size_t len, uint8_t out[64]) {
  sha3_512(std::span<const uint8_t>(in, len), std::span<uint8_t, 64>(out, 64));
}
void h_hash(std::span<const uint8_t> in, uint8_t out[32]) { sha3_256(in, std::span<uint8_t, 32>(out, 32)); }

void pke_encrypt(const uint8_t* ek, const uint8_t m[32], const uint8_t r[32], uint8_t* ct) {
  Secrets sec;
  PolyVec t_hat;
  for (int i = 0; i < kK; ++i) decode12(ek + kPolyBytes * i, t_hat[i]);
  std::array<PolyVec, kK> a;
  expand_matrix(ek + kPolyBytes * kK, a);
  uint8_t nonce = 0;
  for (int i = 0; i < kK; ++i) sample_cbd2(r, nonce++, sec.y[i]);
  for (int i = 0; i < kK; ++i) sample_cbd2(r, nonce++, sec.e1[i]);
  sample_cbd2(r, nonce++, sec.e2);
  for (auto& p : sec.y) ntt(p);
  for (int i = 0; i < kK; ++i) {
    Poly u{};
    for (int j = 0; j < kK; ++j) mul_acc(u, a[j][i], sec.y[j]);
    inv_ntt(u);
    add_to(u, sec.e1[i]);
    std::array<uint16_t, kN> c;
    compress_poly<kDu>(u, c);
    encode_bits<kDu>(c, ct + 32 * kDu * i);
    OPENSSL_cleanse(u.data(), sizeof u);
  }
  Poly& v = sec.w;
  v = Poly{};
  for (int j = 0; j < kK; ++j) mul_acc(v, t_hat[j], sec.y[j]);
  inv_ntt(v);
  add_to(v, sec.e2);
  decode_bits<1>(m, sec.mu);
  decompress_poly<1>(sec.mu);
  add_to(v, sec.mu);
  std::array<uint16_t, kN> c;
  compress_poly<kDv>(v, c);
  encode_bits<kDv>(c, ct + kC1Bytes);
}

void pke_decrypt(const uint8_t* dk_pke, const uint8_t* ct, uint8_t m[32]) {
  Secrets sec;
  PolyVec& s_hat = sec.s;
  for (int i = 0; i < kK; ++i) decode12(dk_pke + kPolyBytes * i, s_hat[i]);
  Poly& acc = sec.w;
  acc = Poly{};
  for (int i = 0; i < kK; ++i) {
    Poly u;
    decode_bits<kDu>(ct + 32 * kDu * i, u);
    decompress_poly<kDu>(u);
    ntt(u);
    mul_acc(acc, s_hat[i], u);
  }
  inv_ntt(acc);
  Poly v;
  decode_bits<kDv>(ct + kC1Bytes, v);
  decompress_poly<kDv>(v);
  for (int i = 0; i < kN; ++i) sec.mu[i] = subq(v[i], acc[i]);
  std::array<uint16_t, kN> bits;
  compress_poly<1>(sec.mu, bits);
  encode_bits<1>(bits, m);
  OPENSSL_cleanse(bits.data(), sizeof bits);
}

}  // namespace

void mlkem768_keygen_internal(const MlkemSeed& d, const MlkemSeed& z, MlkemEk& ek, MlkemDk& dk) {
  Secrets sec;
  std::memcpy(sec.g_in, d.data(), 32);
  sec.g_in[32] = kK;
  g_hash(sec.g_in, 33, sec.g_out);
  const uint8_t* rho = sec.g_out;
  const uint8_t* sigma = sec.g_out + 32;
  std::array<PolyVec, kK> a;
  expand_matrix(rho, a);
  uint8_t nonce = 0;
  for (int i = 0; i < kK; ++i) sample_cbd2(sigma, nonce++, sec.s[i]);
  for (int i = 0; i < kK; ++i) sample_cbd2(sigma, nonce++, sec.e[i]);
  for (auto& p : sec.s) ntt(p);
  for (auto& p : sec.e) ntt(p);
  for (int i = 0; i < kK; ++i) {
    Poly t = sec.e[i];
    for (int j = 0; j < kK; ++j) mul_acc(t, a[i][j], sec.s[j]);
    encode12(t, ek.data() + kPolyBytes * i);
  }
  std::memcpy(ek.data() + kPolyBytes * kK, rho, 32);
  for (int i = 0; i < kK; ++i) encode12(sec.s[i], dk.data() + kPolyBytes * i);
  uint8_t* p = dk.data() + kPolyBytes * kK;
  std::memcpy(p, ek.data(), kMlkemEkBytes);
  p += kMlkemEkBytes;
  h_hash(ek, p);
  p += 32;
  std::memcpy(p, z.data(), 32);
}

bool mlkem768_encaps_internal(std::span<const uint8_t> ek, const MlkemSeed& m, MlkemSs& ss, MlkemCt& ct) {
  if (ek.size() != kMlkemEkBytes) return false;
  // The key is public, so rejecting a non-canonical one may branch.
  for (int i = 0; i < kK; ++i) {
    std::array<uint16_t, kN> raw;
    decode12_raw(ek.data() + kPolyBytes * i, raw);
    for (uint16_t c : raw)
      if (c >= kQ) return false;
  }
  Secrets sec;
  std::memcpy(sec.g_in, m.data(), 32);
  h_hash(ek, sec.g_in + 32);
  g_hash(sec.g_in, 64, sec.g_out);
  pke_encrypt(ek.data(), m.data(), sec.g_out + 32, ct.data());
  std::memcpy(ss.data(), sec.g_out, 32);
  return true;
}

bool mlkem768_decaps(std::span<const uint8_t> dk, std::span<const uint8_t> ct, MlkemSs& ss) {
  if (dk.size() != kMlkemDkBytes || ct.size() != kMlkemCtBytes) return false;
  const uint8_t* dk_pke = dk.data();
  const uint8_t* ek = dk.data() + kPolyBytes * kK;
  const uint8_t* h = ek + kPkeEkBytes;
  const uint8_t* z = h + 32;
  uint8_t check[32];
  h_hash(std::span<const uint8_t>(ek, kPkeEkBytes), check);
  if (CRYPTO_memcmp(check, h, 32) != 0) return false;

  Secrets sec;
  pke_decrypt(dk_pke, ct.data(), sec.g_in);
  std::memcpy(sec.g_in + 32, h, 32);
  g_hash(sec.g_in, 64, sec.g_out);  // K' || r'

  uint8_t reject[32];
  Shake256 j;
  j.absorb(std::span<const uint8_t>(z, 32));
  j.absorb(ct);
  j.squeeze(reject);

  MlkemCt again;
  pke_encrypt(ek, sec.g_in, sec.g_out + 32, again.data());
  // mask is all ones when the ciphertexts match.
  uint8_t mask = static_cast<uint8_t>((static_cast<unsigned>(CRYPTO_memcmp(again.data(), ct.data(), kMlkemCtBytes) != 0) - 1u));
  for (int i = 0; i < 32; ++i) ss[i] = static_cast<uint8_t>((sec.g_out[i] & mask) | (reject[i] & ~mask));
  OPENSSL_cleanse(reject, sizeof reject);
  OPENSSL_cleanse(again.data(), again.size());
  return true;
}

Status mlkem768_keygen(MlkemEk& ek, MlkemDk& dk) {
  MlkemSeed seeds[2];
  if (auto r = random_bytes(seeds, sizeof seeds); !r) return r;
  mlkem768_keygen_internal(seeds[0], seeds[1], ek, dk);
  OPENSSL_cleanse(seeds, sizeof seeds);
  return {};
}

Status mlkem768_encaps(std::span<const uint8_t> ek, MlkemSs& ss, MlkemCt& ct) {
  MlkemSeed m;
  if (auto r = random_bytes(m.data(), m.size()); !r) return r;
  bool ok = mlkem768_encaps_internal(ek, m, ss, ct);
  OPENSSL_cleanse(m.data(), m.size());
  if (!ok) return fail(CoreErrorKind::Tls, "invalid ML-KEM encapsulation key");
  return {};
}

}  // namespace tarvion::pq
