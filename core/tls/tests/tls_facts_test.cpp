/*
 * Checks the process-wide table that maps a protocol, host and port key to the facts of its latest
 * TLS connection, including its use from several threads.
 */
#include "tls/tls_facts.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvion {
namespace {

TEST(TlsFacts, UnknownKeyHasNoFactsAndALaterRecordReplaces) {
  EXPECT_EQ(tls_facts_lookup("imap:never.example:993"), std::nullopt);
  std::string key = tls_facts_key("smtp", "Mail.Example.com", 465);
  EXPECT_EQ(key, "smtp:Mail.Example.com:465");
  tls_facts_record(key, {"TLSv1_3", "X25519MLKEM768", "tarvion"});
  // The second record replaces the whole entry: the empty version and group must not leave the
  // earlier values showing.
  tls_facts_record(key, {"", "", "system"});
  EXPECT_EQ(tls_facts_lookup(key), (TlsFacts{"", "", "system"}));
  // The host is kept exactly as configured: another spelling is another server.
  EXPECT_EQ(tls_facts_lookup("smtp:mail.example.com:465"), std::nullopt);
}

TEST(TlsFacts, ConcurrentWritersAndReadersSeeWholeEntries) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) {
        std::string key = tls_facts_key("imap", "h" + std::to_string(i % 10), 993);
        // Odd threads write and even ones read the same ten keys. A reader may find nothing yet,
        // which is fine, but whatever it finds must be complete.
        if (t % 2) {
          tls_facts_record(key, {"TLSv1_2", "X25519", "tarvion"});
        } else if (auto f = tls_facts_lookup(key)) {
          EXPECT_EQ(*f, (TlsFacts{"TLSv1_2", "X25519", "tarvion"}));
        }
      }
    });
  for (auto& th : threads) th.join();
}

}  // namespace
}  // namespace tarvion
