#include "tls/pq/keccak.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarvion::pq {

namespace {

constexpr uint64_t rotl(uint64_t v, unsigned n) { return (v << (n & 63)) | (v >> ((64 - n) & 63)); }

// Round constants from the degree-8 LFSR x^8 + x^6 + x^5 + x^4 + 1, computed at compile
// time instead of being typed in.
constexpr bool rc_bit(unsigned t) {
  if (t % 255 == 0) return true;
  unsigned r = 1;  // bit i of r is R[i]
  for (unsigned i = 1; i <= t % 255; ++i) {
    r <<= 1;
    unsigned r8 = (r >> 8) & 1;
    r ^= r8 | (r8 << 4) | (r8 << 5) | (r8 << 6);
    r &= 0xFF;
  }
  return r & 1;
}

constexpr std::array<uint64_t, 24> make_round_constants() {
  std::array<uint64_t, 24> rc{};
  for (unsigned round = 0; round < 24; ++round)
    for (unsigned j = 0; j <= 6; ++j)
      if (rc_bit(j + 7 * round)) rc[round] |= uint64_t{1} << ((1u << j) - 1);
  return rc;
}

// Lane rotation offsets by walking (x, y) -> (y, 2x + 3y).
constexpr std::array<unsigned, 25> make_rotations() {
  std::array<unsigned, 25> r{};
  unsigned x = 1, y = 0;
  for (unsigned t = 0; t < 24; ++t) {
    r[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
    unsigned nx = y, ny = (2 * x + 3 * y) % 5;
    x = nx;
    y = ny;
  }
  return r;
}

constexpr auto kRoundConstants = make_round_constants();
constexpr auto kRotations = make_rotations();
static_assert(kRoundConstants[0] == 1 && kRoundConstants[1] == 0x8082);

// Destination lane of each source lane under pi: B[y, 2x+3y] = A[x, y].
constexpr std::array<unsigned, 25> make_pi() {
  std::array<unsigned, 25> to{};
  for (unsigned x = 0; x < 5; ++x)
    for (unsigned y = 0; y < 5; ++y) to[x + 5 * y] = y + 5 * ((2 * x + 3 * y) % 5);
  return to;
}
constexpr auto kPi = make_pi();

// One lane of each of two states, operated on together: the loops over the pair are what
// the vectoriser turns into 128-bit operations.
struct alignas(16) LanePair {
  uint64_t v[2];
};
inline LanePair operator^(LanePair a, LanePair b) {
  LanePair r;
  for (int i = 0; i < 2; ++i) r.v[i] = a.v[i] ^ b.v[i];
  return r;
}
inline LanePair rotl(LanePair a, unsigned n) {
  LanePair r;
  for (int i = 0; i < 2; ++i) r.v[i] = rotl(a.v[i], n);
  return r;
}
inline LanePair andnot(LanePair a, LanePair b) {
  LanePair r;
  for (int i = 0; i < 2; ++i) r.v[i] = ~a.v[i] & b.v[i];
  return r;
}
inline LanePair with_constant(LanePair a, uint64_t c) {
  LanePair r;
  for (int i = 0; i < 2; ++i) r.v[i] = a.v[i] ^ c;
  return r;
}
inline uint64_t andnot(uint64_t a, uint64_t b) { return ~a & b; }
inline uint64_t with_constant(uint64_t a, uint64_t c) { return a ^ c; }

// The 24 rounds on lanes held by the caller in a local array, so that the compiler keeps
// them in registers and on the stack instead of reloading them through a reference.
// Inlined into each caller: only there are the two-way lanes vectorised (one third
// faster than two single permutations at -O3; slower than them when left out of line).
template <class Lane>
[[gnu::always_inline]] inline void permute(Lane (&a)[25]) {
  for (unsigned round = 0; round < 24; ++round) {
    // Fully unrolled, every index and rotation below is a constant.
    Lane c[5], d[5];
#pragma GCC unroll 5
    for (unsigned x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
#pragma GCC unroll 5
    for (unsigned x = 0; x < 5; ++x) d[x] = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
    Lane b[25];
#pragma GCC unroll 25
    for (unsigned i = 0; i < 25; ++i) b[kPi[i]] = rotl(a[i] ^ d[i % 5], kRotations[i]);
#pragma GCC unroll 5
    for (unsigned y = 0; y < 25; y += 5) {
#pragma GCC unroll 5
      for (unsigned x = 0; x < 5; ++x) a[y + x] = b[y + x] ^ andnot(b[y + (x + 1) % 5], b[y + (x + 2) % 5]);
    }
    a[0] = with_constant(a[0], kRoundConstants[round]);
  }
}

}  // namespace

void keccak_f1600(std::array<uint64_t, 25>& state) {
  uint64_t a[25];
  for (unsigned i = 0; i < 25; ++i) a[i] = state[i];
  permute(a);
  for (unsigned i = 0; i < 25; ++i) state[i] = a[i];
}

void keccak_f1600_x2(std::array<uint64_t, 25>& s0, std::array<uint64_t, 25>& s1) {
  LanePair a[25];
  for (unsigned i = 0; i < 25; ++i) a[i] = LanePair{{s0[i], s1[i]}};
  permute(a);
  for (unsigned i = 0; i < 25; ++i) {
    s0[i] = a[i].v[0];
    s1[i] = a[i].v[1];
  }
}

Sponge::~Sponge() { OPENSSL_cleanse(state_.data(), sizeof state_); }

namespace {

// Lanes are little-endian 64-bit words whatever the machine's order.
inline uint64_t load_lane(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

inline void store_lane(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, 8);
}

inline void xor_byte(std::array<uint64_t, 25>& s, size_t pos, uint8_t v) { s[pos / 8] ^= uint64_t{v} << (8 * (pos % 8)); }

}  // namespace

// Whole lanes go in eight bytes at a time; only a lane cut by the caller's pieces goes
// byte by byte.
void Sponge::absorb(std::span<const uint8_t> data) {
  const uint8_t* p = data.data();
  size_t n = data.size();
  while (n > 0) {
    if (pos_ % 8 == 0 && n >= 8) {
      size_t lanes = std::min(n / 8, (rate_ - pos_) / 8);
      for (size_t i = 0; i < lanes; ++i) state_[pos_ / 8 + i] ^= load_lane(p + 8 * i);
      pos_ += 8 * lanes;
      p += 8 * lanes;
      n -= 8 * lanes;
    } else {
      xor_byte(state_, pos_++, *p++);
      --n;
    }
    if (pos_ == rate_) {
      keccak_f1600(state_);
      pos_ = 0;
    }
  }
}

void Sponge::finish() {
  xor_byte(state_, pos_, pad_);
  xor_byte(state_, rate_ - 1, 0x80);
  keccak_f1600(state_);
  pos_ = 0;
  squeezing_ = true;
}

void Sponge::squeeze(std::span<uint8_t> out) {
  if (!squeezing_) finish();
  uint8_t* p = out.data();
  size_t n = out.size();
  while (n > 0) {
    if (pos_ == rate_) {
      keccak_f1600(state_);
      pos_ = 0;
    }
    if (pos_ % 8 == 0 && n >= 8) {
      size_t lanes = std::min(n / 8, (rate_ - pos_) / 8);
      for (size_t i = 0; i < lanes; ++i) store_lane(p + 8 * i, state_[pos_ / 8 + i]);
      pos_ += 8 * lanes;
      p += 8 * lanes;
      n -= 8 * lanes;
    } else {
      *p++ = static_cast<uint8_t>(state_[pos_ / 8] >> (8 * (pos_ % 8)));
      ++pos_;
      --n;
    }
  }
}

SpongePair::SpongePair(size_t rate, uint8_t pad, std::span<const uint8_t> in0, std::span<const uint8_t> in1)
    : rate_(rate) {
  std::array<uint64_t, 25>* states[2] = {&s0_, &s1_};
  std::span<const uint8_t> inputs[2] = {in0, in1};
  for (int k = 0; k < 2; ++k) {
    auto& st = *states[k];
    const auto& in = inputs[k];
    size_t i = 0;
    for (; i + 8 <= in.size(); i += 8) st[i / 8] ^= load_lane(in.data() + i);
    for (; i < in.size(); ++i) xor_byte(st, i, in[i]);
    xor_byte(st, in.size(), pad);
    xor_byte(st, rate_ - 1, 0x80);
  }
}

SpongePair::~SpongePair() {
  OPENSSL_cleanse(s0_.data(), sizeof s0_);
  OPENSSL_cleanse(s1_.data(), sizeof s1_);
}

void SpongePair::squeeze_block(std::span<uint8_t> out0, std::span<uint8_t> out1) {
  keccak_f1600_x2(s0_, s1_);
  const std::array<uint64_t, 25>* states[2] = {&s0_, &s1_};
  std::span<uint8_t> outs[2] = {out0, out1};
  for (int k = 0; k < 2; ++k) {
    const auto& st = *states[k];
    auto out = outs[k].first(std::min(outs[k].size(), rate_));
    size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) store_lane(out.data() + i, st[i / 8]);
    for (; i < out.size(); ++i) out[i] = static_cast<uint8_t>(st[i / 8] >> (8 * (i % 8)));
  }
}

void sha3_256(std::span<const uint8_t> in, std::span<uint8_t, 32> out) {
  Sponge s(136, 0x06);
  s.absorb(in);
  s.squeeze(out);
}

void sha3_512(std::span<const uint8_t> in, std::span<uint8_t, 64> out) {
  Sponge s(72, 0x06);
  s.absorb(in);
  s.squeeze(out);
}

void shake256(std::span<const uint8_t> in, std::span<uint8_t> out) {
  Shake256 s;
  s.absorb(in);
  s.squeeze(out);
}

}  // namespace tarvion::pq
