// The hold on an outbox entry as two processes on one store see it: the holder's claim is
// in the store, so another process's pass leaves the entry alone, and a claim left by a
// process that ended is let go at the next start.
#include "mail/outbox_send.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/store_outbox.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

// A second process, forked before this one touches the store (so it inherits no claim of
// ours): once told, it opens the store itself and tries to hold `id` as the scheduler does.
class OtherProcess {
 public:
  explicit OtherProcess(std::filesystem::path db) {
    if (::pipe(go_) != 0 || ::pipe(answer_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    int64_t id = 0;
    if (::read(go_[0], &id, sizeof id) != sizeof id) ::_exit(2);
    char held = 'e';
    if (auto store = open_store(db)) {
      OutboxEntryClaim hold(*store, id, OutboxClaim::Skip);
      held = hold.held() ? 'y' : 'n';
    }
    (void)!::write(answer_[1], &held, 1);
    ::_exit(0);
  }
  ~OtherProcess() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // 'y' held, 'n' not held, 'e' its store did not open.
  char try_hold(int64_t id) {
    if (::write(go_[1], &id, sizeof id) != sizeof id) return '?';
    char held = '?';
    if (::read(answer_[0], &held, 1) != 1) return '?';
    return held;
  }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  int answer_[2] = {-1, -1};
};

TEST(OutboxClaim, AnotherProcessDoesNotTakeAnEntryThisOneHolds) {
  testing::TempDir tmp("outbox_claim");
  const auto db = tmp / "tarvion.sqlite";
  OtherProcess other(db);
  auto store = open_store(db);
  ASSERT_TRUE(store);
  auto id = outbox_insert(*store, "a1", "{}", std::nullopt, "2026-12-17T10:00:00+00:00");
  ASSERT_TRUE(id);
  OutboxEntryClaim hold(*store, *id, OutboxClaim::Wait);
  ASSERT_TRUE(hold.held());
  EXPECT_EQ(other.try_hold(*id), 'n');
}

TEST(OutboxClaim, AClaimLeftByAnEndedProcessIsLetGoAtTheNextStart) {
  testing::TempDir tmp("outbox_claim_left");
  auto store = open_store(tmp / "tarvion.sqlite");
  ASSERT_TRUE(store);
  auto id = outbox_insert(*store, "a1", "{}", std::nullopt, "2026-12-17T10:00:00+00:00");
  ASSERT_TRUE(id);
  {
    auto lk = store->lock();
    ASSERT_TRUE(lk->execute("UPDATE outbox SET drzitel='proces 999999999' WHERE id=?1", *id));
  }
  {
    OutboxEntryClaim before(*store, *id, OutboxClaim::Skip);
    EXPECT_FALSE(before.held());
  }
  ASSERT_TRUE(outbox_release_claims(*store));
  OutboxEntryClaim after(*store, *id, OutboxClaim::Skip);
  EXPECT_TRUE(after.held());
}

}  // namespace
}  // namespace tarvion
