// Reads after the first load come from the process's copy; a change writes the whole map
// once. Figures for a vault of 30 secrets on the in-memory credential backend, so they
// show the program's own cost, not the Secret Service's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace {

void fill() {
  tarvion::vault_use_backend(std::make_shared<tarvion::MemoryCredentials>());
  for (int i = 0; i < 30; ++i) (void)tarvion::vault_set("k" + std::to_string(i), "heslo-" + std::to_string(i));
}

void BM_VaultGetCached(benchmark::State& state) {
  fill();
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::vault_get("k17"));
}
BENCHMARK(BM_VaultGetCached);

void BM_VaultSet(benchmark::State& state) {
  fill();
  for (auto _ : state) benchmark::DoNotOptimize(tarvion::vault_set("k17", "nove-heslo"));
}
BENCHMARK(BM_VaultSet);

}  // namespace

BENCHMARK_MAIN();
