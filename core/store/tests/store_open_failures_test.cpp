// Opening a file that is not a sound database of this program: each failure is named by its
// kind, the file is left as it was, and a file that needs no change opens without a write;
// one on media that takes no writes opens for reading.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "store/store.hpp"
#include "support/child_answer.hpp"
#include "support/said_by_row.hpp"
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

bool write_file(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A mount namespace of the child's own, as root or as an unprivileged user in a user
// namespace of its own; false where the machine allows neither.
bool private_mounts() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `fill` on a small file system of its own at `dir`, makes it read-only and runs
// `check` on it, in a child process (the mounts are the child's alone). The child's answer:
// empty when the check held; nullopt when the machine gives no mount namespace.
std::optional<std::string> on_read_only_media(const fs::path& dir, const std::function<void(const fs::path&)>& fill,
                                              const std::function<std::string(const fs::path&)>& check) {
  return testing::child_answer([&]() -> std::string {
    if (!private_mounts()) ::_exit(2);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") != 0) ::_exit(2);
    fill(dir);
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return "the file system did not become read-only";
    return check(dir);
  });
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
    // The error's own text is the row's sentence, SQLite's words only in quotes after it.
    EXPECT_EQ(testing::unfit_text(core_error_display(s.error()), error_kind_wire(c.id)), "")
        << core_error_display(s.error());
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
  const std::string shown = core_error_display(s.error());
  EXPECT_EQ(testing::unfit_text(shown, error_kind_wire(ErrorId::DataDir)), "") << shown;
  EXPECT_NE(shown.find(" („"), std::string::npos) << shown;  // what the system said
}

std::string read_the_copy(const fs::path& dir) {
  const fs::path p = dir / "tarvion.sqlite";
  if (fs::exists(dir / "tarvion.sqlite-wal") || fs::exists(dir / "tarvion.sqlite-shm"))
    return "a clean exit left its -wal or -shm";
  const std::string before = bytes_of(p);
  auto s = open_store(p);
  if (!s) return "does not open: " + core_error_display(s.error());
  if (!s->read_only()) return "not said to be read-only";
  // Through the lists' connection and through a short read alike.
  auto subject = [](auto lk) -> std::string {
    auto st = lk->prepare("SELECT subject FROM messages");
    if (!st) return "no read: " + core_error_display(st.error());
    auto row = st->step();
    if (!row || !*row || st->text(0) != "uložená") return "the cached header is not read";
    return {};
  };
  if (auto said = subject(s->list_lock()); !said.empty()) return said;
  if (auto said = subject(s->read()); !said.empty()) return said;
  {
    auto lk = s->lock();
    auto w = lk->execute("UPDATE messages SET subject = 'iná'");
    if (w) return "a write was taken";
    if (w.error().id != ErrorId::DbReadOnly) return "a write fails as " + core_error_display(w.error());
  }
  s->close();
  if (bytes_of(p) != before) return "the file changed";
  return {};
}

// Media that takes no writes after a clean exit: no -wal or -shm beside the file, and none
// can be made.
TEST(OpenStoreFailures, OnReadOnlyMediaItOpensForReadingAndRefusesWrites) {
  testing::TempDir dir("store-ro");
  auto answer = on_read_only_media(
      dir.path(), [](const fs::path& d) { make_store(d / "tarvion.sqlite"); }, read_the_copy);
  if (!answer) GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
  EXPECT_EQ(*answer, "");
}

}  // namespace
}  // namespace tarvion
