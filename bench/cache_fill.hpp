// One account whose INBOX holds `count` cached headers, the search index filled as on a
// machine that has kept them for a while: the large cache the start benches show.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "index_fill.hpp"
#include "store/accounts.hpp"
#include "store/search_index.hpp"
#include "store/store.hpp"
#include "store/store_messages.hpp"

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
  const char* names[] = {"Jana Vzorová", "Peter Novák", "Mária Kováčová", "Ján Horváth", "Eva Tóthová"};
  std::vector<MessageSummary> batch;
  for (int uid = 1; uid <= count; ++uid) {
    MessageSummary m;
    m.uid = static_cast<uint32_t>(uid);
    m.subject = "Podklady k zmluve č. " + std::to_string(uid);
    m.from_name = names[uid % 5];
    m.from_email = "odosielatel" + std::to_string(uid % 5) + "@example.test";
    char date[32];
    std::snprintf(date, sizeof date, "20%02d-%02d-%02dT%02d:%02d:00Z", 20 + uid % 7, 1 + uid % 12, 1 + uid % 28,
                  uid % 24, uid % 60);
    m.date = date;
    m.seen = uid % 5 != 0;
    m.flagged = uid % 40 == 0;
    m.snippet = "Dobrý deň, posielam podklady k číslu " + std::to_string(uid) + " a prosím o potvrdenie.";
    m.size = 4000;
    m.message_id = "<m" + std::to_string(uid) + "@example.test>";
    m.thread_id = m.message_id;
    batch.push_back(std::move(m));
    if (batch.size() == 1500 || uid == count) {
      if (!upsert_headers(store, a->id, "INBOX", batch)) std::fprintf(stderr, "upsert\n"), std::exit(1);
      batch.clear();
    }
  }
  index_all(store);
  std::printf("cache of %d headers written and indexed in %.1f s\n", count, ms_since(t) / 1000);
}

}  // namespace tarvion::bench
