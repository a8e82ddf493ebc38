// ML-KEM-768: the lattice key-encapsulation mechanism (k = 3, eta1 = eta2 = 2,
// du = 10, dv = 4). The deterministic entry points take their seeds so that known
// answers can be checked; the randomised ones draw the seeds from getrandom.
//
// Nothing here branches on, or indexes memory by, a secret value: reductions are
// arithmetic, the re-encryption check uses CRYPTO_memcmp and the implicit-rejection
// secret is chosen by mask. Every secret intermediate is cleansed before return.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/core_error.hpp"
#include "tls/pq/mlkem_poly.hpp"

namespace tarvion::pq {

inline constexpr size_t kMlkemEkBytes = 1184;
inline constexpr size_t kMlkemDkBytes = 2400;
inline constexpr size_t kMlkemCtBytes = 1088;
inline constexpr size_t kMlkemSsBytes = 32;
inline constexpr size_t kMlkemSeedBytes = 32;

using MlkemEk = std::array<uint8_t, kMlkemEkBytes>;
using MlkemDk = std::array<uint8_t, kMlkemDkBytes>;
using MlkemCt = std::array<uint8_t, kMlkemCtBytes>;
using MlkemSs = std::array<uint8_t, kMlkemSsBytes>;
using MlkemSeed = std::array<uint8_t, kMlkemSeedBytes>;

// A decapsulation key together with what decapsulation would otherwise derive from its
// bytes on every call: the secret vector in the NTT domain, the encryption key's vector
// and the transposed matrix. Made by key generation, or from bytes with the hash check.
struct MlkemDecapsKey {
  MlkemDk dk{};
  std::array<Poly, kDotTerms> s_hat{};
  std::array<PolyMulCache, kDotTerms> s_cache{};
  std::array<Poly, kDotTerms> t_hat{};                    // in [0, q)
  std::array<std::array<Poly, kDotTerms>, kDotTerms> a_t{};  // the matrix, transposed
  MlkemDecapsKey() = default;
  ~MlkemDecapsKey();
  MlkemDecapsKey(const MlkemDecapsKey&) = delete;
  MlkemDecapsKey& operator=(const MlkemDecapsKey&) = delete;
};

void mlkem768_keygen_internal(const MlkemSeed& d, const MlkemSeed& z, MlkemEk& ek, MlkemDk& dk);
void mlkem768_keygen_internal(const MlkemSeed& d, const MlkemSeed& z, MlkemEk& ek, MlkemDecapsKey& key);
// Fails when ek is not a canonical encoding (a coefficient of q or more).
bool mlkem768_encaps_internal(std::span<const uint8_t> ek, const MlkemSeed& m, MlkemSs& ss, MlkemCt& ct);
// Fails only for inputs of the wrong length or a decapsulation key whose embedded
// hash does not match its encapsulation key; a tampered ciphertext gives the
// implicit-rejection secret, not a failure.
bool mlkem768_decaps(std::span<const uint8_t> dk, std::span<const uint8_t> ct, MlkemSs& ss);
// The same two failures as above, checked once.
bool mlkem768_expand_decaps_key(std::span<const uint8_t> dk, MlkemDecapsKey& key);
void mlkem768_decaps(const MlkemDecapsKey& key, std::span<const uint8_t, kMlkemCtBytes> ct, MlkemSs& ss);

Status mlkem768_keygen(MlkemEk& ek, MlkemDk& dk);
Status mlkem768_keygen(MlkemEk& ek, MlkemDecapsKey& key);
Status mlkem768_encaps(std::span<const uint8_t> ek, MlkemSs& ss, MlkemCt& ct);

}  // namespace tarvion::pq
