// One key derivation of the settings sync (PBKDF2-HMAC-SHA256, 600 000 iterations, two
// output blocks) between two figures of the same run: the floor, the 2 × 2 × 600 000
// SHA-256 compressions that it cannot do without (one long SHA-256 over that many 64-byte
// blocks), and the same chain with the HMAC keyed afresh in every iteration (four
// compressions each, what computing the padded key states once saves). Sealing a 64 KiB
// settings copy for scale.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "sync/sync_keys.hpp"
#include "sync/sync_seal.hpp"

namespace {

void BM_DeriveSyncKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::derive_sync_keys("jana@priklad.sk", "dlhé hlavné heslo"));
}
BENCHMARK(BM_DeriveSyncKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sha256CompressionFloor(benchmark::State& state) {
  const size_t blocks = size_t{2} * 2 * tarvion::kSyncIterations;
  std::vector<unsigned char> chunk(64 * 4096, 0x5c);
  unsigned char out[32];
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    for (size_t done = 0; done < blocks; done += 4096) EVP_DigestUpdate(ctx, chunk.data(), chunk.size());
    EVP_DigestFinal_ex(ctx, out, nullptr);
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Sha256CompressionFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HmacKeyedEveryIteration(benchmark::State& state) {
  const std::string password = "dlhé hlavné heslo";
  unsigned char u[32] = {1};
  unsigned int len = 0;
  for (auto _ : state) {
    for (unsigned block = 0; block < 2; ++block)
      for (unsigned i = 0; i < tarvion::kSyncIterations; ++i)
        HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), u, sizeof u, u, &len);
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_HmacKeyedEveryIteration)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SealSettingsCopy64KiB(benchmark::State& state) {
  auto keys = tarvion::derive_sync_keys("jana@priklad.sk", "dlhé hlavné heslo").value();
  std::string plain(64 * 1024, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::encrypt_profile_blob(keys, plain));
}
BENCHMARK(BM_SealSettingsCopy64KiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
