// The Keccak-f[1600] sponge with the SHA-3 and SHAKE paddings. OpenSSL 3.0 offers
// SHAKE only as one-shot output of a chosen length; matrix sampling for ML-KEM needs
// to squeeze an XOF block by block, so the sponge lives here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvion::pq {

class Sponge {
 public:
  // rate in bytes (168 SHAKE128, 136 SHAKE256/SHA3-256, 72 SHA3-512); pad is the
  // domain byte (0x1F for SHAKE, 0x06 for SHA3).
  Sponge(size_t rate, uint8_t pad) : rate_(rate), pad_(pad) {}
  ~Sponge();
  Sponge(const Sponge&) = delete;
  Sponge& operator=(const Sponge&) = delete;

  void absorb(std::span<const uint8_t> data);
  // The first call ends absorbing; later calls continue the output stream.
  void squeeze(std::span<uint8_t> out);

 private:
  void finish();
  std::array<uint64_t, 25> state_{};
  size_t rate_;
  uint8_t pad_;
  size_t pos_ = 0;  // byte position inside the current block
  bool squeezing_ = false;
};

// Two sponges of one rate and padding stepped together through a two-way permutation,
// for ML-KEM's many short independent inputs: each input (shorter than the rate) is taken
// whole, and the outputs come a block at a time.
class SpongePair {
 public:
  SpongePair(size_t rate, uint8_t pad, std::span<const uint8_t> in0, std::span<const uint8_t> in1);
  ~SpongePair();
  SpongePair(const SpongePair&) = delete;
  SpongePair& operator=(const SpongePair&) = delete;

  // The next block of each stream, cut to the spans' sizes (at most the rate).
  void squeeze_block(std::span<uint8_t> out0, std::span<uint8_t> out1);

 private:
  std::array<uint64_t, 25> s0_{}, s1_{};
  size_t rate_;
};

void keccak_f1600(std::array<uint64_t, 25>& a);
// The same permutation on two states at once, faster than two calls where the compiler
// vectorises it.
void keccak_f1600_x2(std::array<uint64_t, 25>& a, std::array<uint64_t, 25>& b);

struct Shake128 : Sponge { Shake128() : Sponge(168, 0x1F) {} };
struct Shake256 : Sponge { Shake256() : Sponge(136, 0x1F) {} };

void sha3_256(std::span<const uint8_t> in, std::span<uint8_t, 32> out);
void sha3_512(std::span<const uint8_t> in, std::span<uint8_t, 64> out);
void shake256(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace tarvion::pq
