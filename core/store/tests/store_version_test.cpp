// The number of the file's schema (PRAGMA user_version): a file of every older number opens
// with the migrations it lacks, keeps its rows and ends at the current number; a migration
// that fails midway leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/store.hpp"
#include "store/store_messages.hpp"
#include "store/thread_rows.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

namespace fs = std::filesystem;

// The columns the migrations add, in their order: step k adds the k-th.
struct Added {
  const char* table;
  const char* column;
};
constexpr Added kAdded[] = {{"accounts", "auth"},
                            {"messages", "message_id"},
                            {"messages", "thread_id"},
                            {"bodies", "att_names"},
                            {"bodies", "kept_digest"},
                            {"bodies", "kept_signals"},
                            {"outbox", "message_id"},
                            {"outbox", "bajty"},
                            {"outbox", "drzitel"},
                            {"folder_validity", "highest_modseq"},
                            {"folder_validity", "changedsince_refused"},
                            {"accounts", "authserv_id"},
                            {"messages", "internal_date"}};
constexpr int64_t kCurrent = std::size(kAdded);

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int64_t number_of(db::Connection& c) {
  auto st = c.prepare("PRAGMA user_version");
  EXPECT_TRUE(st);
  EXPECT_TRUE(*st->step());
  return st->int64(0);
}

bool has_column(db::Connection& c, const char* table, const char* column) {
  auto st = c.prepare(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name='" + column + "'");
  EXPECT_TRUE(st);
  return *st->step();
}

// A file as a program of number `version` left it: the columns of the later steps missing,
// one message and one account stored. Version 0 stands for every file written before the
// number was kept.
void make_file_at(const fs::path& p, int64_t version) {
  {
    auto s = open_store(p);
    ASSERT_TRUE(s) << core_error_display(s.error());
    s->close();
  }
  auto c = db::Connection::open(p.string());
  ASSERT_TRUE(c);
  // The search index's triggers and the store's own indexes name the later columns; the
  // opening makes them again.
  std::vector<std::string> drops;
  {
    auto st = c->prepare(
        "SELECT 'DROP ' || upper(type) || ' \"' || name || '\"' FROM sqlite_master WHERE type='trigger' OR "
        "(type='index' AND name LIKE 'idx_%')");
    ASSERT_TRUE(st);
    while (*st->step()) drops.push_back(st->text(0));
  }
  for (const std::string& d : drops) ASSERT_TRUE(c->exec_batch(d)) << d;
  for (int64_t k = kCurrent - 1; k >= version; --k) {
    std::string sql = std::string("ALTER TABLE ") + kAdded[k].table + " DROP COLUMN " + kAdded[k].column;
    auto dropped = c->exec_batch(sql);
    ASSERT_TRUE(dropped) << sql << ": " << (dropped ? "" : dropped.error().text);
  }
  ASSERT_TRUE(c->exec_batch("INSERT INTO messages (account_id, folder, uid, subject) VALUES ('a', 'INBOX', 1, 'stará');"
                            "INSERT INTO accounts (id, name, email, imap_host, imap_port, imap_security, smtp_host, smtp_port, "
                            "smtp_security, username) VALUES ('a', 'Ja', 'ja@x.sk', 'imap.x.sk', 993, 'tls', 'smtp.x.sk', "
                            "465, 'tls', 'ja');"
                            "PRAGMA user_version=" + std::to_string(version)));
}

TEST(StoreVersion, EveryOlderNumberOpensWithItsRowsAtTheCurrentOne) {
  EXPECT_EQ(store_schema_version(), kCurrent);
  for (int64_t version = 0; version <= kCurrent; ++version) {
    SCOPED_TRACE(version);
    testing::TempDir dir("store-version");
    fs::path p = dir / "tarvion.sqlite";
    make_file_at(p, version);
    auto s = open_store(p);
    ASSERT_TRUE(s) << core_error_display(s.error());
    {
      auto lk = s->lock();
      EXPECT_EQ(number_of(lk.conn()), kCurrent);
      for (const Added& a : kAdded) EXPECT_TRUE(has_column(lk.conn(), a.table, a.column)) << a.table << "." << a.column;
      auto st = lk->prepare("SELECT subject FROM messages");
      ASSERT_TRUE(st);
      ASSERT_TRUE(*st->step());
      EXPECT_EQ(st->text(0), "stará");
      auto acc = lk->prepare("SELECT auth FROM accounts WHERE id='a'");
      ASSERT_TRUE(acc);
      ASSERT_TRUE(*acc->step());
      EXPECT_EQ(acc->text(0), "heslo");
    }
    s->close();
  }
}

// Step 4 cannot be made (bodies is a view here) after steps 1 to 3 ran: the whole opening is
// refused by name and the file keeps its bytes, its number and its columns.
TEST(StoreVersion, AMigrationThatFailsMidwayLeavesTheFileAsItWas) {
  testing::TempDir dir("store-midway");
  fs::path p = dir / "tarvion.sqlite";
  make_file_at(p, 0);
  {
    auto c = db::Connection::open(p.string());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec_batch("DROP TABLE bodies; CREATE VIEW bodies AS SELECT 1 AS account_id"));
  }
  std::string before = file_bytes(p);
  auto s = open_store(p);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().id, ErrorId::Migration) << core_error_display(s.error());
  EXPECT_NE(s.error().text.find("bodies.att_names"), std::string::npos) << s.error().text;
  EXPECT_EQ(file_bytes(p), before);
  auto c = db::Connection::open(p.string());
  ASSERT_TRUE(c);
  EXPECT_EQ(number_of(*c), 0);
  EXPECT_FALSE(has_column(*c, "accounts", "auth"));
}

// A file of the current number from before the folder lists were kept: its new table is
// made beside its rows, and a read-only look at the file finds it.
TEST(StoreVersion, AFileWithoutTheKeptFolderListsGetsTheTable) {
  testing::TempDir dir("store-kept-folders");
  fs::path p = dir / "tarvion.sqlite";
  make_file_at(p, kCurrent);
  {
    auto c = db::Connection::open(p.string());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec_batch("DROP TABLE kept_folders"));
  }
  auto s = open_store(p);
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    auto lk = s->lock();
    EXPECT_EQ(number_of(lk.conn()), kCurrent);
    EXPECT_TRUE(has_column(lk.conn(), "kept_folders", "space"));
    ASSERT_TRUE(
        lk->execute("INSERT INTO kept_folders VALUES ('a', 0, 'INBOX', 'INBOX', '/', 'INBOX', 0, 1, 'personal')"));
    auto st = lk->prepare("SELECT subject FROM messages");
    ASSERT_TRUE(st);
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->text(0), "stará");
  }
  s->close();
}

// A file of the current number whose rows were indexed by thread on `messages` itself, as a
// build before the thread entries made it (make_file_at leaves it without the store's
// indexes and triggers): the opening drops that index and keeps every row, and the folder's
// pages tell each row's thread the same before the entries are filled and after.
TEST(StoreVersion, AFileWithTheThreadIndexLosesItAndTellsTheSameFacts) {
  testing::TempDir dir("store-thread-index");
  fs::path p = dir / "tarvion.sqlite";
  make_file_at(p, kCurrent);
  {
    auto c = db::Connection::open(p.string());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec_batch(
        "DROP TABLE message_threads; DROP TABLE message_threads_filled;"
        "CREATE INDEX idx_messages_thread ON messages(account_id, folder, thread_id, date, uid);"
        "INSERT INTO messages (account_id, folder, uid, subject, date, seen, thread_id) VALUES "
        "('a', 'INBOX', 2, 'prvá', '2024-06-02', 1, 't'), ('a', 'INBOX', 3, 'odpoveď', '2024-06-03', 0, 't'),"
        "('a', 'INBOX', 4, 'iná', '2024-06-04', 1, 'u')"));
  }
  auto s = open_store(p);
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    auto lk = s->lock();
    EXPECT_EQ(number_of(lk.conn()), kCurrent);
    auto st = lk->prepare(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE name LIKE '%thread%' ORDER BY "
        "name)");
    ASSERT_TRUE(st);
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->text(0),
              "message_threads,message_threads_ad,message_threads_ai,message_threads_au,message_threads_filled");
    auto rows =
        lk->prepare("SELECT group_concat(uid || ' ' || subject, ', ') FROM (SELECT * FROM messages ORDER BY uid)");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(*rows->step());
    EXPECT_EQ(rows->text(0), "1 stará, 2 prvá, 3 odpoveď, 4 iná");
  }
  const std::vector<std::pair<uint32_t, ThreadFacts>> want = {
      {4, {true, 1, false}}, {3, {true, 2, true}}, {2, {false, 0, false}}, {1, {true, 1, true}}};
  for (const char* when : {"as opened", "filled"}) {
    if (std::string_view(when) == "filled") {
      auto lk = s->lock();
      for (int i = 0; i < 10; ++i) {
        auto done = thread_rows_fill_step(lk.conn(), 1);
        ASSERT_TRUE(done) << done.error().text;
        if (*done) break;
      }
      auto upto = thread_rows_filled_upto(lk.conn());
      ASSERT_TRUE(upto);
      EXPECT_EQ(*upto, 4);
    }
    auto page = folder_page_threads(*s, "a", "INBOX", 10, {});
    ASSERT_TRUE(page) << page.error().text;
    std::vector<std::pair<uint32_t, ThreadFacts>> got;
    for (const auto& r : *page) got.emplace_back(r.m.uid, r.thread);
    EXPECT_EQ(got, want) << when;
    auto members = folder_thread_members(*s, "a", "INBOX", "t");
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 2u) << when;
    EXPECT_EQ((*members)[0].uid, 3u);
  }
  s->close();
}

}  // namespace
}  // namespace tarvion
