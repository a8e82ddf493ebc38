#include "store/store.hpp"
#include "store/store_outbox.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"
#include "base/time_util.hpp"

namespace tarvion {
namespace {

std::vector<std::string> column_names(Store& s, const std::string& table) {
  std::vector<std::string> out;
  auto lk = s.lock();
  auto st = lk->prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  EXPECT_TRUE(st && st->bind(1, table));
  while (*st->step()) out.push_back(st->text(0));
  return out;
}

std::string one_text(Store& s, const std::string& sql) {
  auto lk = s.lock();
  auto st = lk->prepare(sql);
  EXPECT_TRUE(st) << (st ? "" : st.error().text);
  if (!st || !*st->step()) return "<none>";
  return st->text(0);
}

using Names = std::vector<std::string>;

TEST(OpenStore, FreshDirectoryGetsTheSchema) {
  testing::TempDir dir("store");
  auto s = open_store(dir / "a/b/tarvion.sqlite");
  ASSERT_TRUE(s) << core_error_display(s.error());
  EXPECT_EQ(column_names(*s, "accounts"),
            (Names{"id", "name", "email", "imap_host", "imap_port", "imap_security", "smtp_host", "smtp_port",
                   "smtp_security", "username", "color", "created_at", "auth", "authserv_id"}));
  EXPECT_EQ(column_names(*s, "messages"),
            (Names{"account_id", "folder", "uid", "subject", "from_name", "from_email", "date", "seen", "flagged",
                   "snippet", "size", "has_attachments", "message_id", "thread_id", "internal_date"}));
  EXPECT_EQ(column_names(*s, "bodies"),
            (Names{"account_id", "folder", "uid", "html", "text", "att_names", "fetched_at", "kept_digest",
                   "kept_signals"}));
  EXPECT_EQ(column_names(*s, "profile"), (Names{"id", "json"}));
  EXPECT_EQ(column_names(*s, "contacts"),
            (Names{"id", "source", "name", "email", "phone", "company", "position", "updated_at"}));
  EXPECT_EQ(column_names(*s, "outbox"), (Names{"id", "account_id", "message", "sent_folder", "send_at", "status",
                                                "error", "pokusy", "created_at", "message_id", "bajty", "drzitel"}));
  EXPECT_EQ(one_text(*s,
                     "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='index' "
                     "AND name LIKE 'idx_%' ORDER BY name)"),
            "idx_contacts_email,idx_messages_flagged_date,idx_messages_folder_newest,idx_messages_inbox_newest");
  EXPECT_EQ(one_text(*s, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(one_text(*s, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(one_text(*s, "PRAGMA busy_timeout"), "5000");

  auto lk = s->lock();
  auto bad = lk->execute("INSERT INTO profile (id, json) VALUES (2, '{}')");
  EXPECT_FALSE(bad);
}

TEST(OpenStore, OldDatabaseGainsColumnsAndReopenIsIdempotent) {
  testing::TempDir dir("store-old");
  auto path = dir / "tarvion.sqlite";
  {
    auto c = db::Connection::open(path.string());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec_batch(R"(
      CREATE TABLE accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL,
        imap_host TEXT NOT NULL, imap_port INTEGER NOT NULL, imap_security TEXT NOT NULL,
        smtp_host TEXT NOT NULL, smtp_port INTEGER NOT NULL, smtp_security TEXT NOT NULL,
        username TEXT NOT NULL, color TEXT NOT NULL DEFAULT '#C4362C',
        created_at TEXT NOT NULL DEFAULT (datetime('now')));
      CREATE TABLE messages (account_id TEXT NOT NULL, folder TEXT NOT NULL, uid INTEGER NOT NULL,
        subject TEXT NOT NULL DEFAULT '', from_name TEXT NOT NULL DEFAULT '',
        from_email TEXT NOT NULL DEFAULT '', date TEXT NOT NULL DEFAULT '',
        seen INTEGER NOT NULL DEFAULT 0, flagged INTEGER NOT NULL DEFAULT 0,
        snippet TEXT NOT NULL DEFAULT '', size INTEGER NOT NULL DEFAULT 0,
        has_attachments INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (account_id, folder, uid));
      CREATE INDEX idx_messages_date ON messages(account_id, folder, date DESC);
      CREATE TABLE bodies (account_id TEXT NOT NULL, folder TEXT NOT NULL, uid INTEGER NOT NULL,
        html TEXT, text TEXT, fetched_at TEXT NOT NULL DEFAULT (datetime('now')),
        PRIMARY KEY (account_id, folder, uid));
      INSERT INTO accounts (id, name, email, imap_host, imap_port, imap_security, smtp_host, smtp_port,
        smtp_security, username) VALUES ('a1', 'A', 'a@x.sk', 'imap.x.sk', 993, 'tls', 'smtp.x.sk', 465, 'tls', 'a');
      INSERT INTO messages (account_id, folder, uid, subject) VALUES ('a1', 'INBOX', 7, 'Ahoj');
      INSERT INTO bodies (account_id, folder, uid, html) VALUES ('a1', 'INBOX', 7, '<p>x</p>');
      CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id TEXT NOT NULL,
        message TEXT NOT NULL, sent_folder TEXT, send_at TEXT NOT NULL,
        status TEXT NOT NULL DEFAULT 'caka', error TEXT NOT NULL DEFAULT '',
        pokusy INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT (datetime('now')));
      INSERT INTO outbox (account_id, message, send_at) VALUES ('a1', '{}', '2030-01-01T00:00:00+00:00');
    )"));
  }
  for (int round = 0; round < 2; ++round) {
    auto s = open_store(path);
    ASSERT_TRUE(s) << core_error_display(s.error());
    EXPECT_EQ(column_names(*s, "accounts").back(), "authserv_id");
    EXPECT_EQ(one_text(*s, "SELECT auth FROM accounts WHERE id='a1'"), "heslo");
    EXPECT_EQ(one_text(*s, "SELECT message_id || '|' || thread_id || '|' || subject FROM messages"), "||Ahoj");
    EXPECT_EQ(one_text(*s, "SELECT att_names || '|' || html FROM bodies"), "|<p>x</p>");
    // An old body has no kept reading: its message is cleaned when it is opened next.
    EXPECT_EQ(column_names(*s, "bodies").back(), "kept_signals");
    EXPECT_EQ(one_text(*s, "SELECT count(*) FROM bodies WHERE kept_digest IS NULL AND kept_signals IS NULL"), "1");
    EXPECT_EQ(one_text(*s, "SELECT count(*) FROM messages"), "1");
    // The folder index of an older store gives way to the one that holds the UIDs too.
    EXPECT_EQ(one_text(*s,
                       "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                       "tbl_name='messages' AND type='index' AND name LIKE 'idx_%' ORDER BY name)"),
              "idx_messages_flagged_date,idx_messages_folder_newest,idx_messages_inbox_newest");
    // A queued message of an older store waits as it did, with no Message-ID and no bytes yet.
    auto queued = outbox_rows(*s);
    ASSERT_TRUE(queued && queued->size() == 1u);
    EXPECT_EQ((*queued)[0].status, "caka");
    EXPECT_EQ((*queued)[0].message_id, "");
    EXPECT_EQ(*outbox_bytes(*s, (*queued)[0].id), std::nullopt);
  }
}

TEST(OpenStore, DirectoryInPlaceOfTheFileFails) {
  testing::TempDir dir("store-dir");
  std::filesystem::create_directory(dir / "tarvion.sqlite");
  auto s = open_store(dir / "tarvion.sqlite");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, CoreErrorKind::Db);
}

// A short read takes a pooled connection of its own where a second one reaches the file, and
// the writer where none does (in memory); either way it reads what the last commit wrote.
// Beside a writer held mid-transaction it neither waits nor sees what is not committed.
TEST(StoreRead, ReadsTheLastCommitWithoutWaitingForTheWriter) {
  testing::TempDir tmp("store-read");
  struct Case {
    std::filesystem::path path;
    bool pooled;
  };
  for (const Case& c : {Case{tmp.path() / "tarvion.sqlite", true}, Case{":memory:", false}}) {
    auto s = open_store(c.path);
    ASSERT_TRUE(s) << c.path;
    ASSERT_TRUE(s->lock()->execute("INSERT INTO profile (id, json) VALUES (1, 'zapísané')"));
    auto profile = [](Store::Read& rd) {
      auto st = rd->prepare("SELECT json FROM profile WHERE id = 1");
      if (!st) return "chyba: " + st.error().text;
      auto row = st->step();
      return row && *row ? st->text(0) : std::string("<none>");
    };
    {
      auto rd = s->read();
      EXPECT_EQ(rd.pooled(), c.pooled) << c.path;
      EXPECT_EQ(profile(rd), "zapísané") << c.path;
    }
    if (c.pooled) {
      std::promise<void> held, free;
      std::thread writer([&, done = free.get_future()] {
        auto lk = s->lock();
        auto tx = db::Transaction::begin_immediate(lk.conn());
        EXPECT_TRUE(tx && lk->execute("UPDATE profile SET json = 'neuložené' WHERE id = 1"));
        held.set_value();
        done.wait_for(std::chrono::seconds(30));  // only so a failure ends instead of hanging
      });
      held.get_future().wait();
      auto beside = std::async(std::launch::async, [&] {
        auto rd = s->read();
        return profile(rd);
      });
      // Generous: behind the writer it would wait until the writer is let go.
      const bool answered = beside.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      free.set_value();
      writer.join();
      EXPECT_TRUE(answered) << "the read waited for the writer";
      EXPECT_EQ(beside.get(), "zapísané");
    }
    s->close();
    auto rd = s->read();
    auto st = rd->prepare("SELECT 1");
    ASSERT_FALSE(st) << c.path;
    EXPECT_EQ(st.error().text, db::kClosed) << c.path;
  }
}

// The bytes of schema a connection holds: none until its first statement has read it.
int schema_bytes(db::Connection& c) {
  int now = 0, most = 0;
  sqlite3_db_status(c.raw(), SQLITE_DBSTATUS_SCHEMA_USED, &now, &most, 0);
  return now;
}

// Opened ahead (at the program's start, before the window asks), every read-only connection
// has the schema read: the pool's, as many as can be leased at once, the lists' and the
// searches'. A read then opens nothing and reads no schema before its own statement.
TEST(StoreRead, ReadsOpenedAheadFindTheSchemaRead) {
  testing::TempDir tmp("store-reads-ahead");
  auto s = open_store(tmp.path() / "tarvion.sqlite");
  ASSERT_TRUE(s);
  s->open_reads();
  std::vector<Store::Read> leased;
  for (int i = 0; i < Store::kPooledReads; ++i) {
    leased.push_back(s->read());
    EXPECT_TRUE(leased.back().pooled()) << i;
    EXPECT_GT(schema_bytes(leased.back().conn()), 0) << i;
  }
  EXPECT_GT(schema_bytes(s->list_lock().conn()), 0);
  EXPECT_GT(schema_bytes(s->read_lock().conn()), 0);
  leased.clear();
  s->close();
  s->open_reads();  // after the close: opens nothing, and ends
}

TEST(PruneBodies, RemovesOnlyOldAndUndatedBodies) {
  testing::TempDir dir("prune");
  auto s = open_store(dir / "tarvion.sqlite");
  ASSERT_TRUE(s);
  std::string old_date = *rfc3339_days_before_now(40);
  std::string new_date = *rfc3339_days_before_now(5);
  {
    auto lk = s->lock();
    struct Msg {
      int uid;
      std::string date;
    } msgs[] = {{1, old_date}, {2, new_date}, {3, ""}};
    for (const auto& m : msgs) {
      ASSERT_TRUE(lk->execute("INSERT INTO messages (account_id, folder, uid, date) VALUES ('a', 'INBOX', ?1, ?2)",
                              m.uid, m.date));
    }
    for (int uid : {1, 2, 3, 4}) {  // uid 4: a body without its header row
      ASSERT_TRUE(lk->execute("INSERT INTO bodies (account_id, folder, uid, html) VALUES ('a', 'INBOX', ?1, 'b')", uid));
    }
  }
  prune_bodies(*s, 1'000'000'000'000);  // a cut-off before year 1 prunes nothing
  EXPECT_EQ(one_text(*s, "SELECT group_concat(uid) FROM (SELECT uid FROM bodies ORDER BY uid)"), "1,2,3,4");
  prune_bodies(*s, 30);
  EXPECT_EQ(one_text(*s, "SELECT group_concat(uid) FROM (SELECT uid FROM bodies ORDER BY uid)"), "2,4");
  EXPECT_EQ(one_text(*s, "SELECT count(*) FROM messages"), "3");
}

}  // namespace
}  // namespace tarvion
