// A refresh of a list scrolled deep into a real Dovecot folder: the server is asked for the
// newest window only, yet the rows held below it come back as the server has them now, with
// what another client flagged, read and expunged there.
#include <algorithm>
#include <functional>

#include "mail/folder_sync.hpp"
#include "mail/imap_mail_server.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "mail/tests/imap_fixture.hpp"
#include "profile/profile_store.hpp"
#include "store/store_messages.hpp"
#include "support/temp_dir.hpp"

namespace tarvion {
namespace {

using testing::write_seed;

// Larger than the newest window of a folder without a date window, so rows lie below it;
// the list holds fewer than the folder and the cache all of it.
constexpr uint32_t kMessages = 1100;
constexpr uint32_t kHeld = 1050;

// The real server for what a sync asks (the rest is never called here), the size of every
// window it is asked for noted.
struct CountingServer : testing::FakeMailServer {
  ImapMailServer real;
  std::vector<uint32_t> caps;
  Result<FolderWindow> resync_headers(const Account& a, std::string_view folder, uint32_t cap, uint32_t days,
                                      const CachedFolder& cached, const FreshRowsSink* sink) override {
    caps.push_back(cap);
    return real.resync_headers(a, folder, cap, days, cached, sink);
  }
  HeldLease hold(SessionLease lease) override { return real.hold(std::move(lease)); }
};

class DeepRefresh : public testing::DovecotFixture {
 protected:
  void SetUp() override {
    DovecotFixture::SetUp();
    for (uint32_t i = 1; i <= kMessages; ++i) {
      // Dated in UID order, a minute apart: the list's order is the folder's.
      char name[16], date[64];
      std::snprintf(name, sizeof name, "%05u.eml", i);
      std::snprintf(date, sizeof date, "Date: %u Nov 2026 %02u:%02u:00 +0000\n", 1 + i / 1440, i / 60 % 24, i % 60);
      write_seed(seed_dir(), name,
                 testing::seed_message("Sprava " + std::to_string(i),
                                       date + ("Message-ID: <m" + std::to_string(i) + "@example.test>\n")));
    }
    start();
    auto s = open_store(dir_.path() / "tarvion.sqlite");
    ASSERT_TRUE(s);
    store_ = *s;
    const Account a = account();
    ASSERT_TRUE(accounts_import(store_, a));
    Profile p = default_profile();
    p.sync.days = 0;  // the newest window is a count of messages
    ASSERT_TRUE(save_profile(store_, p));
  }

  testing::TempDir dir_{"deep-refresh"};
  Store store_;
};

struct Road {
  const char* name;
  std::function<Result<std::vector<MessageSummary>>(const Store&, const MailboxOps&)> refresh;
};

TEST_F(DeepRefresh, RowsBelowTheNewestWindowKeepWhatTheServerHasNow) {
  const Road roads[] = {
      {"one folder",
       [](const Store& s, const MailboxOps& ops) { return sync_folder(s, ops, kAccountId, "INBOX", kHeld); }},
      {"all inboxes",
       [](const Store& s, const MailboxOps& ops) -> Result<std::vector<MessageSummary>> {
         auto first = sync_all_inboxes_first(s, ops, kHeld);
         if (!first) return std::unexpected(first.error());
         for (NewMailPass& pass : first->passes) pass.run();
         return first->sync.rows;
       }},
  };
  CountingServer server;
  const MailboxOps ops{server, [](const Store&, const Account&, std::span<const MessageSummary>,
                                  const std::set<uint32_t>&, MailServer&) {}};
  auto held = sync_folder(store_, ops, kAccountId, "INBOX", kMessages);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), kMessages);
  // Another client, deep in the list (among its oldest rows): a flag, a reading, an expunge
  // each round.
  auto other = observer();
  ASSERT_TRUE(imap::imap_select(other, "INBOX"));
  uint32_t gone = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const uint32_t flagged = 60 + gone, read = 70 + gone, expunged = 55 + gone;
    ASSERT_TRUE(imap::imap_command(other, "UID STORE " + std::to_string(flagged) + " +FLAGS (\\Flagged)"));
    ASSERT_TRUE(imap::imap_command(other, "UID STORE " + std::to_string(read) + " +FLAGS (\\Seen)"));
    ASSERT_TRUE(imap::imap_command(other, "UID STORE " + std::to_string(expunged) + " +FLAGS (\\Deleted)"));
    ASSERT_TRUE(imap::imap_command(other, "EXPUNGE"));
    ++gone;
    server.caps.clear();
    auto rows = road.refresh(store_, ops);
    ASSERT_TRUE(rows);
    // Only the newest window is asked for, not every row the list holds.
    ASSERT_EQ(server.caps.size(), 1u);
    EXPECT_LT(server.caps[0], kHeld);
    EXPECT_GE(rows->size(), kHeld);  // all inboxes answer more rows than one folder's page
    const auto row = [&](uint32_t uid) {
      return std::find_if(rows->begin(), rows->end(), [&](const MessageSummary& m) { return m.uid == uid; });
    };
    EXPECT_EQ(row(expunged), rows->end());
    ASSERT_NE(row(flagged), rows->end());
    EXPECT_TRUE(row(flagged)->flagged);
    ASSERT_NE(row(read), rows->end());
    EXPECT_TRUE(row(read)->seen);
    EXPECT_FALSE(row(read + 1)->seen);
  }
}

}  // namespace
}  // namespace tarvion
