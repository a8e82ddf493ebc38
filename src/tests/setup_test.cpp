/*
 * Runs setup_app on a prepared data folder and checks what it leaves behind. One test seeds a
 * database and looks at which cached bodies survive the start; the other makes the database
 * impossible to open and checks that the start still succeeds, with the failure kept in the App
 * for later calls.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app.hpp"
#include "setup.hpp"
#include "shell/config.hpp"
#include "support/temp_dir.hpp"
#include "profile/profile_store.hpp"
#include "store/store_bodies.hpp"
#include "store/store_messages.hpp"
#include "base/time_util.hpp"

namespace tarvion::app {
namespace {

// A store with one old and one fresh cached body, and optionally a stored retention.
void seed(const std::filesystem::path& dir, std::optional<uint32_t> cache_dni) {
  // This handle lives only inside seed, so it is gone before setup_app opens the same file. A
  // failed ASSERT leaves seed alone; the calling test goes on.
  auto store = open_store(dir / kDatabaseFile);
  ASSERT_TRUE(store);
  MessageSummary old_one, fresh;
  old_one.uid = 1;
  old_one.date = "2020-01-01T00:00:00+00:00";
  fresh.uid = 2;
  fresh.date = rfc3339_now();
  std::vector<MessageSummary> rows{old_one, fresh};
  ASSERT_TRUE(upsert_headers(*store, "a", "INBOX", rows));
  // Both bodies are stored at the same moment, so only the dates of their messages can tell old
  // from fresh.
  for (uint32_t uid : {1u, 2u}) ASSERT_TRUE(body_put(*store, "a", "INBOX", uid, "<p>x</p>", "x", ""));
  if (cache_dni) {
    auto p = load_profile(*store);
    ASSERT_TRUE(p);
    p->sync.cache_dni = *cache_dni;
    ASSERT_TRUE(save_profile(*store, *p));
  }
}

TEST(Setup, PrunesOldBodiesOnlyWithARetentionSet) {
  struct Row {
    std::optional<uint32_t> cache_dni;
    bool old_body_kept;
  };
  // No stored retention and a retention of 0 both keep the body from 2020; 30 days removes it and
  // keeps the one dated now.
  for (const Row r : {Row{std::nullopt, true}, Row{0, true}, Row{30, false}}) {
    testing::TempDir tmp("setup");
    seed(tmp.path(), r.cache_dni);
    App app(shell::build_app_config());
    ASSERT_TRUE(setup_app(app, tmp.path()));
    auto store = app.store();
    ASSERT_TRUE(store);
    auto old_body = body_get(*store, "a", "INBOX", 1);
    auto fresh_body = body_get(*store, "a", "INBOX", 2);
    // Two layers: the outer result says that the read worked, the inner optional whether a body is
    // there.
    ASSERT_TRUE(old_body && fresh_body);
    EXPECT_EQ(old_body->has_value(), r.old_body_kept) << (r.cache_dni ? *r.cache_dni : -1);
    EXPECT_TRUE(fresh_body->has_value());
    auto headers = folder_messages(*store, "a", "INBOX", 10);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->size(), 2u);  // header rows always stay
  }
}

// The start goes on to show the window: the failure is kept for it, named by its kind, and
// standard error gets one Slovak line with the file (the debug form only when asked for).
TEST(Setup, DatabaseThatCannotBeOpenedIsKeptForTheWindowAndWrittenAsOneLine) {
  testing::TempDir tmp("setupfail");
  // A folder in the file's place makes opening fail for root too, which missing permissions would
  // not.
  std::filesystem::create_directories(tmp / kDatabaseFile);
  App app(shell::build_app_config());
  ::testing::internal::CaptureStderr();
  auto st = setup_app(app, tmp.path());
  std::string err = ::testing::internal::GetCapturedStderr();
  // Setup itself reports success; the failure is found in start_failure and in what store()
  // answers.
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(err,
            "databáza sa nedá otvoriť: súbor databázy sa nedá otvoriť — skontroluj, či na jej mieste nie je "
            "priečinok alebo súbor bez práv, a spusti Tarvion znova („unable to open database file“) (" +
                (tmp / kDatabaseFile).string() + ")\n");
  EXPECT_EQ(app.state(), nullptr);
  ASSERT_TRUE(app.start_failure);
  EXPECT_EQ(app.start_failure->id, ErrorId::DbUnopenable);
  EXPECT_EQ(app.start_failure->file, (tmp / kDatabaseFile).string());
  auto store = app.store();
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().text.starts_with("Tarvion sa nespustil: súbor databázy sa nedá otvoriť. Súbor databázy: ")) << store.error().text;
  EXPECT_EQ(error_kind_wire(store.error().kind), "spustenie_zlyhalo");
}

}  // namespace
}  // namespace tarvion::app
