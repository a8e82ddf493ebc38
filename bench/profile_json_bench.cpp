// Reading and writing a large settings document: our one-pass reader straight into the
// record, against nlohmann's tree parse of the same text for scale.
#include <benchmark/benchmark.h>

#include "base/json_write.hpp"
#include "profile/profile.hpp"

namespace {

// Builds the text both read benchmarks parse: a default profile plus 300 snoozes, rules and
// account groups with distinct keys, and one 4,000-character signature, written out by the
// program's own serializer.
std::string big_document() {
  tarvion::Profile p = tarvion::default_profile();
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    p.snoozes.push_back({"ja@firma.sk", "msg" + n + "@mail.example", "INBOX", "Predmet správy č. " + n,
                         "Odosielateľ " + n, "2026-01-01T00:00:00+00:00", "2025-12-01T10:00:00.123+00:00"});
    p.rules.push_back({"r" + n, "pravidlo " + n, true, "from", "newsletter" + n, "move:Spravodaje"});
    // The 300 accounts share five groups, g0 to g4, 60 accounts in each.
    p.account_groups["ucet" + n + "@firma.sk"] = "g" + std::to_string(i % 5);
  }
  p.signatures.push_back({"s", "Podpis", "", std::string(4000, 'x'), "", {"a", "grp:g1"}});
  return tarvion::serialize_profile_response(p);
}

void BM_ReadProfileText(benchmark::State& state) {
  std::string doc = big_document();
  for (auto _ : state) {
    auto p = tarvion::profile_from_json(doc);
    benchmark::DoNotOptimize(p);
  }
  // Total bytes let the library report throughput, comparable with the tree parse because both
  // read the same text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadProfileText);

void BM_NlohmannTreeParse(benchmark::State& state) {
  std::string doc = big_document();
  for (auto _ : state) {
    // The tree is destroyed at the end of each pass, so freeing it is timed too.
    auto v = tarvion::json::Value::parse(doc);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_NlohmannTreeParse);

void BM_WriteProfile(benchmark::State& state) {
  // Parsed before the loop, so only writing is timed.
  auto p = tarvion::profile_from_json(big_document()).value();
  for (auto _ : state) {
    std::string out;
    // Each pass starts from a fresh string, so growing it past 128 bytes counts in the time.
    out.reserve(128);
    tarvion::serialize_profile(p, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteProfile);

}  // namespace

BENCHMARK_MAIN();
