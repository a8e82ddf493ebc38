#include "tls/pq/mlkem_poly.hpp"

#include <openssl/crypto.h>

namespace tarvion::pq {

namespace {

constexpr int32_t kQ = kRingQ;
constexpr int32_t kR = 1 << 16;

// q^-1 mod 2^16 by Newton's iteration (each step doubles the correct low bits).
constexpr int16_t make_qinv() {
  uint32_t x = 1;
  for (int i = 0; i < 5; ++i) x = (x * (2 - uint32_t{kRingQ} * x)) & 0xFFFF;
  return static_cast<int16_t>(x);
}
constexpr int16_t kQinv = make_qinv();
static_assert(static_cast<int16_t>(kRingQ * kQinv) == 1);

constexpr int32_t kBarrettV = ((1 << 26) + kQ / 2) / kQ;

constexpr int32_t mod_q(int64_t v) { return static_cast<int32_t>(((v % kQ) + kQ) % kQ); }
constexpr int32_t pow_q(int32_t base, unsigned e) {
  int64_t r = 1;
  for (unsigned i = 0; i < e; ++i) r = r * base % kQ;
  return static_cast<int32_t>(r);
}
constexpr unsigned bitrev7(unsigned v) {
  unsigned r = 0;
  for (int i = 0; i < 7; ++i) r |= ((v >> i) & 1) << (6 - i);
  return r;
}
// Montgomery form (v * R mod q), centred into (-q/2, q/2).
constexpr int16_t to_mont_centred(int32_t v) {
  int32_t m = mod_q(int64_t{v} * kR);
  return static_cast<int16_t>(m > kQ / 2 ? m - kQ : m);
}

// zeta_i = 17^bitrev7(i) and gamma_i = 17^(2 bitrev7(i) + 1), both in Montgomery form.
constexpr std::array<int16_t, 128> make_zetas() {
  std::array<int16_t, 128> z{};
  for (unsigned i = 0; i < 128; ++i) z[i] = to_mont_centred(pow_q(17, bitrev7(i)));
  return z;
}
constexpr std::array<int16_t, 128> make_gammas() {
  std::array<int16_t, 128> g{};
  for (unsigned i = 0; i < 128; ++i) g[i] = to_mont_centred(pow_q(17, 2 * bitrev7(i) + 1));
  return g;
}
constexpr auto kZetas = make_zetas();
constexpr auto kGammas = make_gammas();

// R^2 mod q: a Montgomery product with it multiplies by R.
constexpr int16_t kR2 = static_cast<int16_t>(mod_q(int64_t{kR} % kQ * (kR % kQ)));
// R^2 / 128 mod q: the inverse transform's scale, also removing the R^-1 of a product.
constexpr int16_t kInvNttScale = static_cast<int16_t>(mod_q(int64_t{kR2} * pow_q(128, 3327)));  // 128^(q-2)
static_assert(mod_q(int64_t{kInvNttScale} * 128) == kR2);

// a * b * R^-1 in the form the vectoriser maps to 16-bit high and low multiplies: a*b and
// t*q agree in their low 16 bits by the choice of t, so the difference of the high halves
// is exactly (a*b - t*q) / 2^16.
inline int16_t mont_mul(int16_t a, int16_t b) {
  int32_t p = int32_t{a} * b;
  int16_t t = static_cast<int16_t>(static_cast<int16_t>(p) * kQinv);
  return static_cast<int16_t>((p >> 16) - ((int32_t{t} * kQ) >> 16));
}

inline int16_t mont_reduce(int32_t a) {
  int16_t t = static_cast<int16_t>(static_cast<int16_t>(a) * kQinv);
  return static_cast<int16_t>((a - int32_t{t} * kQ) >> 16);
}

// t = round(a * v / 2^26) from the high half of a 16-bit product, which the vectoriser
// keeps in 16-bit lanes: ((a*v >> 16) + 2^9) >> 10 equals (a*v + 2^25) >> 26.
inline int16_t barrett(int16_t a) {
  auto high = static_cast<int16_t>((int32_t{a} * kBarrettV) >> 16);
  auto t = static_cast<int16_t>((high + (1 << 9)) >> 10);
  return static_cast<int16_t>(a - t * kRingQ);
}

// One layer of Cooley-Tukey butterflies on blocks of 2 * Len. Every output grows by less
// than q in magnitude, so seven layers from |f| < q stay below 8q < 2^15.
template <int Len>
inline void ntt_layer(Poly& f) {
  constexpr int kFirstZeta = 128 / Len;
  for (int block = 0; block < kRingN / (2 * Len); ++block) {
    int16_t zeta = kZetas[kFirstZeta + block];
    int16_t* lo = f.data() + 2 * Len * block;
    int16_t* hi = lo + Len;
    for (int j = 0; j < Len; ++j) {
      int16_t t = mont_mul(zeta, hi[j]);
      hi[j] = static_cast<int16_t>(lo[j] - t);
      lo[j] = static_cast<int16_t>(lo[j] + t);
    }
  }
}

// One layer of Gentleman-Sande butterflies, the inverse of ntt_layer<Len> up to a factor
// 2. The differences leave mont_mul below q; the sums double their bound, so from |f| < q
// three layers stay below 8q < 2^15, and every third layer reduces its sums.
template <int Len, bool ReduceSums>
inline void inv_ntt_layer(Poly& f) {
  constexpr int kLastZeta = 256 / Len - 1;
  for (int block = 0; block < kRingN / (2 * Len); ++block) {
    int16_t zeta = kZetas[kLastZeta - block];
    int16_t* lo = f.data() + 2 * Len * block;
    int16_t* hi = lo + Len;
    for (int j = 0; j < Len; ++j) {
      int16_t t = lo[j];
      auto sum = static_cast<int16_t>(t + hi[j]);
      lo[j] = ReduceSums ? barrett(sum) : sum;
      hi[j] = mont_mul(zeta, static_cast<int16_t>(hi[j] - t));
    }
  }
}

}  // namespace

int16_t barrett_reduce(int16_t a) { return barrett(a); }
int16_t montgomery_reduce(int32_t a) { return mont_reduce(a); }

void poly_ntt(Poly& f) {
  ntt_layer<128>(f);
  ntt_layer<64>(f);
  ntt_layer<32>(f);
  ntt_layer<16>(f);
  ntt_layer<8>(f);
  ntt_layer<4>(f);
  ntt_layer<2>(f);
  for (auto& c : f) c = barrett(c);
}

void poly_inv_ntt(Poly& f) {
  inv_ntt_layer<2, false>(f);
  inv_ntt_layer<4, false>(f);
  inv_ntt_layer<8, true>(f);
  inv_ntt_layer<16, false>(f);
  inv_ntt_layer<32, false>(f);
  inv_ntt_layer<64, true>(f);
  inv_ntt_layer<128, false>(f);  // sums below 2q, which the final product takes
  for (auto& c : f) c = mont_mul(c, kInvNttScale);
}

void poly_mul_cache(const Poly& b, PolyMulCache& cache) {
  for (int i = 0; i < kRingN / 2; ++i) cache[i] = mont_mul(b[2 * i + 1], kGammas[i]);
}

// (a0 + a1 X)(b0 + b1 X) mod (X^2 - gamma) = a0 b0 + a1 b1 gamma + (a0 b1 + a1 b0) X, with
// b1 gamma from the cache. The products of all terms add up in 32 bits: each is below q^2,
// so three terms of two stay below q * 2^15, the bound of one Montgomery reduction.
void poly_dot(Poly& r, std::span<const Poly, kDotTerms> a, std::span<const Poly, kDotTerms> b,
              std::span<const PolyMulCache, kDotTerms> b_cache) {
  std::array<int32_t, kRingN> acc{};
  for (size_t k = 0; k < kDotTerms; ++k) {
    const Poly& x = a[k];
    const Poly& y = b[k];
    const PolyMulCache& yc = b_cache[k];
    for (int i = 0; i < kRingN / 2; ++i) {
      int32_t x0 = x[2 * i], x1 = x[2 * i + 1], y0 = y[2 * i], y1 = y[2 * i + 1];
      acc[2 * i] += x0 * y0 + x1 * yc[i];
      acc[2 * i + 1] += x0 * y1 + x1 * y0;
    }
  }
  for (int i = 0; i < kRingN; ++i) r[i] = mont_reduce(acc[i]);
  OPENSSL_cleanse(acc.data(), sizeof acc);  // sums of products with a secret operand
}

void poly_to_mont(Poly& f) {
  for (auto& c : f) c = mont_mul(c, kR2);
}

void poly_add(Poly& f, const Poly& g) {
  for (int i = 0; i < kRingN; ++i) f[i] = static_cast<int16_t>(f[i] + g[i]);
}

void poly_sub(Poly& f, const Poly& g) {
  for (int i = 0; i < kRingN; ++i) f[i] = static_cast<int16_t>(f[i] - g[i]);
}

void poly_canonical(Poly& f) {
  for (auto& c : f) {
    int16_t r = barrett(c);
    // add q where r is negative: the sign bit spread into a mask, no branch
    c = static_cast<int16_t>(r + ((r >> 15) & kRingQ));
  }
}

}  // namespace tarvion::pq
