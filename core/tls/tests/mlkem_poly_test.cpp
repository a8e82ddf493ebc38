#include "tls/pq/mlkem_poly.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tarvion::pq {
namespace {

constexpr int64_t kQ = kRingQ;

int64_t mod_q(int64_t v) { return ((v % kQ) + kQ) % kQ; }

TEST(MlKemPoly, BarrettReducesEveryInt16ToTheCentredRange) {
  for (int32_t a = INT16_MIN; a <= INT16_MAX; ++a) {
    int16_t r = barrett_reduce(static_cast<int16_t>(a));
    ASSERT_EQ(mod_q(r - a), 0) << a;
    ASSERT_LE(std::abs(r), (kQ - 1) / 2) << a;
  }
}

TEST(MlKemPoly, MontgomeryDividesByTwoToTheSixteenthAcrossItsWholeRange) {
  const int64_t bound = kQ << 15;
  std::vector<int64_t> inputs = {-bound + 1, -bound + 2, -1, 0, 1, bound - 2, bound - 1};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 100000; ++i) inputs.push_back(static_cast<int64_t>(rng() % (2 * bound - 1)) - (bound - 1));
  for (int64_t a : inputs) {
    int16_t r = montgomery_reduce(static_cast<int32_t>(a));
    ASSERT_EQ(mod_q(int64_t{r} * 65536 - a), 0) << a;
    ASSERT_LT(std::abs(r), kQ) << a;
  }
}

// sum of a[k] * b[k] in Z_q[X]/(X^256 + 1), the slow way.
std::array<int64_t, kRingN> schoolbook_dot(const std::array<Poly, kDotTerms>& a, const std::array<Poly, kDotTerms>& b) {
  std::array<int64_t, kRingN> c{};
  for (size_t k = 0; k < kDotTerms; ++k)
    for (int i = 0; i < kRingN; ++i)
      for (int j = 0; j < kRingN; ++j) {
        int64_t p = int64_t{a[k][i]} * b[k][j];
        if (i + j < kRingN)
          c[i + j] += p;
        else
          c[i + j - kRingN] -= p;
      }
  for (auto& v : c) v = mod_q(v);
  return c;
}

// The product road of encryption and decryption: forward transforms, the cached dot
// product and the inverse transform, on random inputs and on the extremes the lazy
// reductions must survive.
TEST(MlKemPoly, TransformedDotProductMatchesTheSchoolbookProduct) {
  std::mt19937 rng(11);
  auto random_poly = [&](int16_t limit) {
    Poly p;
    for (auto& c : p) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * limit + 1)) - limit);
    return p;
  };
  auto filled = [](int16_t v) {
    Poly p;
    p.fill(v);
    return p;
  };
  Poly alternating;
  for (int i = 0; i < kRingN; ++i) alternating[i] = static_cast<int16_t>(i % 2 ? kQ - 1 : -(kQ - 1));
  const int16_t top = static_cast<int16_t>(kQ - 1);
  std::vector<std::pair<std::array<Poly, kDotTerms>, std::array<Poly, kDotTerms>>> cases = {
      {{filled(top), filled(top), filled(top)}, {filled(top), filled(top), filled(top)}},
      {{filled(-top), filled(top), filled(-top)}, {filled(top), filled(-top), filled(-top)}},
      {{alternating, alternating, alternating}, {alternating, filled(top), alternating}},
      {{random_poly(2), random_poly(2), random_poly(2)}, {random_poly(top), random_poly(top), random_poly(top)}},
  };
  for (int i = 0; i < 4; ++i)
    cases.push_back({{random_poly(top), random_poly(top), random_poly(top)}, {random_poly(top), random_poly(top), random_poly(top)}});

  for (size_t n = 0; n < cases.size(); ++n) {
    auto [a, b] = cases[n];
    auto expected = schoolbook_dot(a, b);
    std::array<PolyMulCache, kDotTerms> cache;
    for (size_t k = 0; k < kDotTerms; ++k) {
      poly_ntt(a[k]);
      poly_ntt(b[k]);
      for (int16_t c : a[k]) ASSERT_LE(std::abs(c), (kQ - 1) / 2);
      poly_mul_cache(b[k], cache[k]);
    }
    Poly r;
    poly_dot(r, a, b, cache);
    // Kept in the NTT domain (as key generation keeps it), the product loses its R^-1;
    // the inverse transform then leaves R on it.
    Poly kept = r;
    poly_to_mont(kept);
    poly_inv_ntt(kept);
    for (int i = 0; i < kRingN; ++i) ASSERT_EQ(mod_q(kept[i]), mod_q(expected[i] * 65536)) << n << " " << i;
    poly_inv_ntt(r);
    for (int i = 0; i < kRingN; ++i) {
      ASSERT_LT(std::abs(r[i]), kQ) << n << " " << i;
      ASSERT_EQ(mod_q(r[i]), expected[i]) << n << " " << i;
    }
    poly_canonical(r);
    for (int i = 0; i < kRingN; ++i) ASSERT_EQ(r[i], expected[i]) << n << " " << i;
  }
}

// The inverse transform's sums grow fastest on inputs at the edge of its range; the forward
// transform (checked above against the schoolbook product) must bring back R times them.
TEST(MlKemPoly, InverseTransformHoldsAtTheEdgesOfItsRange) {
  const int16_t top = static_cast<int16_t>(kQ - 1);
  std::vector<Poly> inputs(4);
  inputs[0].fill(top);
  inputs[1].fill(static_cast<int16_t>(-top));
  for (int i = 0; i < kRingN; ++i) {
    inputs[2][i] = static_cast<int16_t>(i % 2 ? top : -top);
    inputs[3][i] = static_cast<int16_t>((i / 2) % 2 ? top : -top);
  }
  std::mt19937 rng(5);
  for (int n = 0; n < 4; ++n) {
    Poly p;
    for (auto& c : p) c = static_cast<int16_t>(static_cast<int>(rng() % (2 * kQ - 1)) - top);
    inputs.push_back(p);
  }
  for (size_t n = 0; n < inputs.size(); ++n) {
    Poly g = inputs[n];
    poly_inv_ntt(g);
    for (int16_t c : g) ASSERT_LT(std::abs(c), kQ) << n;
    poly_ntt(g);
    for (int i = 0; i < kRingN; ++i) ASSERT_EQ(mod_q(g[i]), mod_q(int64_t{inputs[n][i]} * 65536)) << n << " " << i;
  }
}

}  // namespace
}  // namespace tarvion::pq
