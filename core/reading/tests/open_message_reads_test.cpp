// What one opening asks of the store: every statement on every connection of the store is
// traced, and each table is read once; the kept skeletons follow a write made elsewhere.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "mail/tests/fake_mail_server.hpp"
#include "reading/open_message.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion {
namespace {

// Table name -> how many SELECT statements started that read it.
using TableReads = std::map<std::string, int>;

// The reads of the thread that opens: the search index filler the stored body wakes reads
// bodies and messages on a thread of its own, on a connection this test also traces.
struct Reads {
  TableReads tables;
  std::thread::id opener = std::this_thread::get_id();
};

int count_table_reads(unsigned, void* context, void* statement, void*) {
  auto& reads = *static_cast<Reads*>(context);
  if (std::this_thread::get_id() != reads.opener) return 0;
  static const std::regex table(R"(\b(?:FROM|JOIN)\s+([A-Za-z_]+))", std::regex::icase);
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  const std::string text = sql ? sql : "";
  if (text.rfind("SELECT", 0) != 0 && text.rfind("select", 0) != 0) return 0;
  std::map<std::string, int> seen;
  for (std::sregex_iterator m(text.begin(), text.end(), table), end; m != end; ++m) seen[(*m)[1]] = 1;
  for (const auto& [name, one] : seen) reads.tables[name] += one;
  return 0;
}

// Traces every connection of the store while it lives.
struct TracedStore {
  const Store& store;
  Reads reads;
  explicit TracedStore(const Store& s) : store(s) { set(&reads); }
  ~TracedStore() { set(nullptr); }
  void set(Reads* into) {
    const auto trace = [into](auto lock) {
      sqlite3_trace_v2(lock->raw(), into ? SQLITE_TRACE_STMT : 0, into ? count_table_reads : nullptr, into);
    };
    trace(store.lock());
    trace(store.read_lock());
    trace(store.list_lock());
    // The short reads' pool lends the connection given back last: the opener's reads, one
    // after another, all take this one.
    trace(store.read());
  }
};

// The warnings that the sender only looks like a known address.
size_t imitations(const MessageDetail& d) {
  return std::ranges::count_if(d.overenie.varovania,
                               [](const std::string& w) { return w.find("len podob") != std::string::npos; });
}

struct OpenMessageReads : ::testing::Test {
  testing::TempDir tmp{"open-reads"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  std::shared_ptr<MemoryCredentials> vault = std::make_shared<MemoryCredentials>();
  testing::FakeMailServer server;
  KnownSendersCache cache;
  Account account;

  OpenMessageReads() {
    vault_use_backend(vault);
    AccountInput in;
    in.email = "ja@firma.sk";
    in.password = "tajne";
    account = *account_insert(store, in);
    MessageSummary row;
    row.uid = 7;
    row.from_email = "jana@example.test";
    row.date = "2024-01-01T00:00:00+00:00";
    EXPECT_TRUE(upsert_headers(store, account.id, "INBOX", std::vector{row}));
    EXPECT_TRUE(remember_written_addresses(store, std::vector<std::string>{"peter@firma.sk"}, "tarvion"));
    server.body.from = "Jana <jana@example.test>";
    server.body.from_email = "jana@example.test";
    server.body.html = "<p>Ahoj</p><script>x()</script>";
  }
  Result<MessageDetail> open(const Store& s) { return open_message(s, server, account.id, "INBOX", 7, {}, {}, &cache); }
};

TEST_F(OpenMessageReads, EachTableIsReadOncePerOpening) {
  for (const char* when : {"first", "with the kept reading"}) {
    TracedStore traced(store);
    ASSERT_TRUE(open(store)) << when;
    for (const auto& [table, count] : traced.reads.tables) EXPECT_EQ(count, 1) << when << ": " << table;
    EXPECT_TRUE(traced.reads.tables.contains("accounts")) << when;
  }
}

TEST_F(OpenMessageReads, KeptSkeletonsFollowAWriteOfAnotherConnection) {
  server.body.from_email = "p\xD0\xB5ter@firma.sk";  // a Cyrillic "е"
  auto before = open(store);
  ASSERT_TRUE(before);
  EXPECT_EQ(imitations(*before), 1u);
  // Another address written by another connection on the same file.
  server.body.from_email = "m\xD0\xB0rek@firma.sk";  // a Cyrillic "а"
  auto unknown = open(store);
  ASSERT_TRUE(unknown);
  ASSERT_EQ(imitations(*unknown), 0u);
  {
    Store other = *open_store(tmp.path() / "t.sqlite");
    ASSERT_TRUE(remember_written_addresses(other, std::vector<std::string>{"marek@firma.sk"}, "odoslane"));
  }
  auto after = open(store);
  ASSERT_TRUE(after);
  ASSERT_EQ(imitations(*after), 1u);
  EXPECT_NE(after->overenie.varovania.back().find("marek@firma.sk"), std::string::npos);
}

}  // namespace
}  // namespace tarvion
