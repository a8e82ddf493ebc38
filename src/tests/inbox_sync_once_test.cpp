// Two INBOX syncs of one account started together (the timer and a click) hand each new
// mail to the new-mail pass once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "mail/folder_sync.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/accounts.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

// Each header fetch waits for a second one to begin (or gives up after a while), so two
// unserialised syncs would both be between their fetch and their new-mail pass at once.
struct MeetingServer : testing::FakeMailServer {
  std::mutex m;
  std::condition_variable cv;
  int entered = 0;
  int inside = 0;  // syncs between their header fetch and their new-mail pass
  int most_inside = 0;
  std::map<uint32_t, int> handed;  // uid -> times given to the new-mail pass

  Result<std::vector<MessageSummary>> sync_headers(const Account&, std::string_view, uint32_t, uint32_t) override {
    std::unique_lock lk(m);
    ++entered;
    most_inside = std::max(most_inside, ++inside);
    cv.notify_all();
    cv.wait_for(lk, std::chrono::milliseconds(300), [&] { return entered % 2 == 0; });
    std::vector<MessageSummary> rows;
    for (uint32_t uid : {7u, 8u}) {
      MessageSummary s;
      s.uid = uid;
      s.subject = "S";
      s.date = "2024-01-01T00:00:00+00:00";
      rows.push_back(s);
    }
    return rows;
  }
  MailboxOps ops() {
    return MailboxOps{*this, [this](const Store&, const Account&, std::span<const MessageSummary> rows,
                                    const std::set<uint32_t>& known, MailServer&) {
                        std::lock_guard lk(m);
                        --inside;
                        for (const auto& r : rows) {
                          if (!known.contains(r.uid)) ++handed[r.uid];
                        }
                      }};
  }
};

TEST(InboxSyncOnce, ConcurrentSyncsOfOneInboxHandNewMailOnce) {
  testing::TempDir tmp{"inbox-once"};
  auto old = vault_use_backend(std::make_shared<MemoryCredentials>());
  Store store = *open_store(tmp.path() / "t.sqlite");
  AccountInput in;
  in.email = "a@x";
  in.password = "tajne";
  const auto account = *account_insert(store, in);

  // Folder sync with folder sync, and folder sync with the all-inboxes sync.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(reconcile_folder(store, account.id, "INBOX", {}, true));
    MeetingServer server;
    auto ops = server.ops();
    std::thread other([&] {
      if (round == 0) {
        EXPECT_TRUE(sync_folder(store, ops, account.id, "INBOX", std::nullopt));
      } else {
        auto all = sync_all_inboxes_first(store, ops, std::nullopt);
        ASSERT_TRUE(all);
        for (NewMailPass& pass : all->passes) pass.run();
      }
    });
    EXPECT_TRUE(sync_folder(store, ops, account.id, "INBOX", std::nullopt));
    other.join();
    EXPECT_EQ(server.most_inside, 1);
    EXPECT_EQ(server.handed, (std::map<uint32_t, int>{{7, 1}, {8, 1}}));
  }
  vault_use_backend(old);
}

}  // namespace
}  // namespace tarvion::app
