// The search index filled at once, as the background filler would fill it over time: the
// benches time a cache whose index holds every row (or the filling itself).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "bench_util.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"

namespace tarvion::bench {

// Indexes every row the index does not hold yet; answers the time it took. Exits the bench
// when a step fails: the figures would mean nothing.
inline double index_all(const Store& store) {
  auto t = Clock::now();
  for (;;) {
    auto done = search_index_fill_step(store);
    if (!done) std::fprintf(stderr, "search index: %s\n", done.error().text.c_str()), std::exit(1);
    if (*done) return ms_since(t);
  }
}

}  // namespace tarvion::bench
