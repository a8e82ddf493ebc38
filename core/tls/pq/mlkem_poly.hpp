// Arithmetic of ML-KEM's ring Z_q[X]/(X^256 + 1), q = 3329, on signed 16-bit
// coefficients.
//
// Reductions are multiplications and shifts only: Montgomery with R = 2^16 after every
// product, Barrett (2^26 / q) where sums would outgrow 16 bits. Sums are otherwise left
// unreduced as far as the bounds written beside each function allow, and the loops have
// fixed trip counts and no branches so that the compiler vectorises them. Nothing here
// looks at a coefficient's value to decide what to do.
//
// Products in the NTT domain carry a factor R^-1 (Montgomery); poly_inv_ntt removes it
// together with the 1/128 of the inverse transform, and poly_to_mont where a product
// stays in the NTT domain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvion::pq {

inline constexpr int kRingN = 256;
inline constexpr int16_t kRingQ = 3329;

using Poly = std::array<int16_t, kRingN>;

// b[2i+1] * gamma_i of an NTT-domain operand b, computed once for every product it is in.
using PolyMulCache = std::array<int16_t, kRingN / 2>;

// Forward NTT. In: |f_i| < q. Out: |f_i| <= (q-1)/2.
void poly_ntt(Poly& f);
// Inverse NTT of a sum of products from poly_dot, times 1/128 and R. In and out: |f_i| < q.
void poly_inv_ntt(Poly& f);

// In: |b_i| < q.
void poly_mul_cache(const Poly& b, PolyMulCache& cache);
// The length of ML-KEM-768's vectors (k = 3), the terms of one dot product.
inline constexpr size_t kDotTerms = 3;
// r = R^-1 * sum of a[k] * b[k] in the NTT domain. In: |a_i|, |b_i| < q. Out: |r_i| < q.
void poly_dot(Poly& r, std::span<const Poly, kDotTerms> a, std::span<const Poly, kDotTerms> b,
              std::span<const PolyMulCache, kDotTerms> b_cache);

// f = f * R, which undoes the R^-1 of a product kept in the NTT domain. Out: |f_i| < q.
void poly_to_mont(Poly& f);
// f += g, unreduced: the caller keeps the sum below 2^15.
void poly_add(Poly& f, const Poly& g);
// f -= g, unreduced: the caller keeps the difference above -2^15.
void poly_sub(Poly& f, const Poly& g);
// Each coefficient to its representative in [0, q).
void poly_canonical(Poly& f);

// The two reductions, for the tests' exhaustive checks.
int16_t barrett_reduce(int16_t a);        // congruent, |result| <= (q-1)/2
int16_t montgomery_reduce(int32_t a);     // a * R^-1, |result| < q for |a| < q * 2^15

}  // namespace tarvion::pq
