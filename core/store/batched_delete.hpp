// A delete of many rows in batches, each under a hold of the store's lock of its own and paced
// to about a tenth of a second (BatchPace): a million rows in one statement held the lock for
// ten seconds and more, which every other write (an opening's seen mark, a sync's headers)
// waited for. A write that waits meanwhile goes between two batches. Readers may see the rows
// partly gone; the caller answers once all are.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "base/core_error.hpp"
#include "store/batch_pace.hpp"
#include "store/store.hpp"

namespace tarvion {

// Runs `batch(connection, rows)`, which does up to `rows` rows' work and answers how many it
// did, again and again under holds of the lock of their own, each as large as `pace` makes it,
// until one does fewer than asked.
template <class Batch>
Status in_paced_batches(const Store& store, BatchPace pace, Batch batch) {
  for (;;) {
    const int64_t asked = pace.rows();
    int64_t done = 0;
    {
      auto lk = store.lock();
      const auto began = std::chrono::steady_clock::now();
      Result<int64_t> r = batch(lk.conn(), asked);
      if (!r) return fail(r.error());
      done = *r;
      pace.took(done, std::chrono::steady_clock::now() - began);
    }
    if (done < asked) return {};
    if (store.lock_wanted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Deletes the rows of `table` (a rowid table) that `where` picks with `args` bound to ?1 …
// ?N; the batch's size is bound after them.
template <class... A>
Status delete_in_batches(const Store& store, std::string_view table, std::string_view where, const A&... args) {
  const std::string t(table);
  const std::string sql = "DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + t + " WHERE " +
                          std::string(where) + " LIMIT ?" + std::to_string(sizeof...(A) + 1) + ")";
  return in_paced_batches(store, BatchPace(5'000, 500, 50'000),
                          [&](db::Connection& c, int64_t rows) { return c.execute(sql, args..., rows); });
}

}  // namespace tarvion
