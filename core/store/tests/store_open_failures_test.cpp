// Opening a file that is not a sound database of this program: each failure is named by its
// kind, the file is left as it was, and a file that needs no change opens without a write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "store/store.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }

// A database of this program with one cached header, closed again.
void make_store(const fs::path& p) {
  auto s = open_store(p);
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    auto lk = s->lock();
    ASSERT_TRUE(lk->execute("INSERT INTO messages (account_id, folder, uid, subject) VALUES ('a', 'INBOX', 1, 'uložená')"));
  }
  s->close();
}

void run_sql(const fs::path& p, const char* sql) {
  auto c = db::Connection::open(p.string());
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec_batch(sql)) << sql;
}

TEST(OpenStoreFailures, EachDamageIsNamedAndTheFileStaysAsItWas) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    ErrorId id;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& p) { write_bytes(p, std::string(8192, 'x')); }, ErrorId::DbDamaged},
      {"truncated",
       [](const fs::path& p) {
         make_store(p);
         std::string b = bytes_of(p);
         write_bytes(p, b.substr(0, b.size() / 3));
       },
       ErrorId::DbDamaged},
      {"foreign schema",
       [](const fs::path& p) { run_sql(p, "CREATE TABLE messages (id INTEGER PRIMARY KEY, body TEXT)"); },
       ErrorId::DbForeign},
      {"foreign table without a needed column",
       [](const fs::path& p) { run_sql(p, "CREATE TABLE contacts (id TEXT PRIMARY KEY)"); },
       ErrorId::DbForeign},
      // ALTER TABLE on a view fails: the migration of accounts.auth cannot be made.
      {"migration that fails",
       [](const fs::path& p) { run_sql(p, "CREATE VIEW accounts AS SELECT 1 AS id"); },
       ErrorId::Migration},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir("store-damage");
    fs::path p = dir / "tarvion.sqlite";
    c.make(p);
    std::string before = bytes_of(p);
    auto s = open_store(p);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().id, c.id) << core_error_display(s.error());
    EXPECT_EQ(bytes_of(p), before);
    if (c.id == ErrorId::Migration) {
      EXPECT_NE(s.error().text.find("accounts.auth"), std::string::npos) << s.error().text;
    }
  }
}

// Another program holds the file's write lock: a file that needs no change opens at once and
// reads; one that another connection holds exclusively is named as locked.
TEST(OpenStoreFailures, ACurrentFileOpensWithoutTheWriteLock) {
  testing::TempDir dir("store-held");
  fs::path p = dir / "tarvion.sqlite";
  make_store(p);
  auto writer = db::Connection::open(p.string());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->exec_batch("BEGIN IMMEDIATE; DELETE FROM outbox"));
  auto s = open_store(p);
  ASSERT_TRUE(s) << core_error_display(s.error());
  {
    auto lk = s->lock();
    auto st = lk->prepare("SELECT subject FROM messages");
    ASSERT_TRUE(st);
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->text(0), "uložená");
  }
  s->close();
  ASSERT_TRUE(writer->exec_batch("ROLLBACK"));

  ASSERT_TRUE(writer->exec_batch("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM outbox; COMMIT"));
  sqlite3_busy_timeout(writer->raw(), 0);
  auto held = open_store(p);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().id, ErrorId::DbLocked) << core_error_display(held.error());
}

TEST(OpenStoreFailures, TheDataDirectoryThatCannotBeMadeIsNamed) {
  testing::TempDir dir("store-nodir");
  write_bytes(dir / "data", "a file");
  auto s = open_store(dir / "data" / "tarvion.sqlite");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().id, ErrorId::DataDir);
}

}  // namespace
}  // namespace tarvion
