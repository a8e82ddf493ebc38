#include "blocking_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app.hpp"
#include "run.hpp"
#include "shell/config.hpp"
#include "store/db.hpp"
#include "store/device_settings.hpp"
#include "support/temp_dir.hpp"

namespace tarvion::app {
namespace {

// After shutdown no task starts: those that ran had ended, the rest were dropped, and
// the pool takes nothing new.
TEST(BlockingPool, NoTaskRunsAfterShutdown) {
  BlockingPool pool;
  std::atomic<bool> shut{false};
  std::atomic<int> started{0}, finished{0}, late{0};
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      if (shut) ++late;
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished;
    }));
  }
  EXPECT_TRUE(pool.shutdown(std::chrono::seconds(60)));
  shut = true;
  EXPECT_EQ(started.load(), finished.load());
  EXPECT_FALSE(pool.submit([&] { ++late; }));
  EXPECT_EQ(late.load(), 0);
}

// A task still running when the grace time is over finds the store closed: its write
// fails and never reaches the database.
TEST(BlockingPool, WorkPastTheGraceDoesNotWriteAfterTheStoreCloses) {
  testing::TempDir dir{"pool-exit"};
  const auto path = dir / "tarvion.sqlite";
  App app{shell::build_app_config()};
  auto store = open_store(path);
  ASSERT_TRUE(store);
  app.manage(AppState{*store});

  std::promise<void> running, release;
  std::promise<Status> wrote;
  ASSERT_TRUE(app.pool.submit([&app, &running, go = release.get_future().share(), &wrote] {
    running.set_value();
    go.wait();
    wrote.set_value(device_setting_set(*app.store(), "po_zatvoreni", "1"));
  }));
  ASSERT_TRUE(device_setting_set(*store, "pred_zatvorenim", "1"));
  running.get_future().wait();  // under way, not merely queued (that would be dropped)
  shut_down(app, std::chrono::milliseconds(20));
  release.set_value();
  Status late = wrote.get_future().get();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, CoreErrorKind::Db);
  EXPECT_EQ(late.error().text, db::kClosed);

  auto again = open_store(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(device_setting_get(*again, "pred_zatvorenim").value_or(std::nullopt), "1");
  EXPECT_EQ(device_setting_get(*again, "po_zatvoreni").value_or(std::string("?")), std::nullopt);
}

}  // namespace
}  // namespace tarvion::app
