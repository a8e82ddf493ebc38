// One account whose INBOX holds `count` cached headers, the search index and the thread entries
// filled as on a machine that has kept them for a while: the large cache the start benches show.
// The mail is as a mailbox has it (as bench/million_cache.hpp writes it): the newest of the last
// days, one in seven unread, senders named in several scripts, Message-IDs random to look at and
// threads as real folders have them (bench/mail_threads.hpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "index_fill.hpp"
#include "mail_threads.hpp"
#include "million_cache.hpp"
#include "store/accounts.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "store/thread_rows.hpp"

namespace tarvion::bench {

// Exits the bench when a write fails: the figures would mean nothing.
inline void fill_inbox(const Store& store, int count) {
  auto t = Clock::now();
  AccountInput in;
  in.name = "Jana";
  in.email = "jana@example.test";
  in.imap_host = "127.0.0.1";
  in.imap_port = 9;  // nothing listens: the start's sync fails at once
  in.smtp_host = "127.0.0.1";
  in.smtp_port = 9;
  in.username = "jana";
  auto a = account_insert(store, in);
  if (!a) std::fprintf(stderr, "account\n"), std::exit(1);
  const auto n = static_cast<uint32_t>(count);
  const auto roots = million_threads(n);
  std::vector<MessageSummary> batch;
  for (uint32_t uid = 1; uid <= n; ++uid) {
    batch.push_back(million_row(uid, roots[uid], n));
    if (batch.size() == 1500 || uid == n) {
      if (!upsert_headers(store, a->id, "INBOX", batch)) std::fprintf(stderr, "upsert\n"), std::exit(1);
      batch.clear();
    }
  }
  for (;;) {
    auto done = thread_rows_fill_step(store);
    if (!done) std::fprintf(stderr, "thread entries: %s\n", done.error().text.c_str()), std::exit(1);
    if (*done) break;
  }
  index_all(store);
  const ThreadShape shape = thread_shape(roots);
  std::printf("cache of %d headers (%u in threads of two or more) written and indexed in %.1f s\n", count,
              n - shape.alone, ms_since(t) / 1000);
}

}  // namespace tarvion::bench
