// The account, folder and message commands with the server replaced by recording fakes:
// what is asked of the server, what reaches the cache, and what is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "analysis/html_clean.hpp"
#include "mail/attachment_names.hpp"
#include "mail/inbox_sync_lock.hpp"
#include "mail/folder_sync.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "reading/thread_body.hpp"
#include "support/temp_dir.hpp"
#include "store/accounts.hpp"
#include "profile/profile_store.hpp"
#include "reading/open_message.hpp"
#include "store/store_bodies.hpp"
#include "store/store_contacts.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"
#include "base/time_util.hpp"
#include "vault/vault.hpp"
#include "vault/vault_backend.hpp"

namespace tarvion::app {
namespace {

MessageSummary header(uint32_t uid, std::string date, bool attachments = false) {
  MessageSummary m;
  m.uid = uid;
  m.subject = "S" + std::to_string(uid);
  m.from_email = "jana@example.test";
  m.date = std::move(date);
  m.has_attachments = attachments;
  return m;
}

// The server answers `server` to every header sync (and fails for the account "zly@x"),
// hands out `detail` as every body, and records what was asked; the new-mail hook
// records the rows it got and the UIDs known before.
struct Fake : testing::FakeMailServer {
  std::vector<MessageSummary> server;
  std::optional<CoreError> fail;  // for every body fetch
  std::vector<uint32_t> caps;
  std::vector<std::pair<std::vector<uint32_t>, std::set<uint32_t>>> filtered;  // (rows, known)
  std::vector<std::pair<uint32_t, bool>> fetched;                              // (uid, peek)
  MessageDetail detail;

  Result<std::vector<MessageSummary>> sync_headers(const Account& a, std::string_view, uint32_t cap,
                                                   uint32_t) override {
    caps.push_back(cap);
    if (a.email == "zly@x") return std::unexpected(imap_error("spojenie zlyhalo"));
    return server;
  }
  Result<MessageDetail> fetch_body(const Account&, std::string_view, uint32_t uid, bool peek) override {
    fetched.emplace_back(uid, peek);
    if (fail) return std::unexpected(*fail);
    MessageDetail d = detail;
    d.uid = uid;
    return d;
  }
  MailboxOps ops() {
    return MailboxOps{*this, [this](const Store&, const Account&, std::span<const MessageSummary> rows,
                                    const std::set<uint32_t>& known, MailServer&) {
                        std::vector<uint32_t> uids;
                        for (const auto& r : rows) uids.push_back(r.uid);
                        filtered.emplace_back(uids, known);
                      }};
  }
};

struct MailboxCommands : ::testing::Test {
  testing::TempDir tmp{"mailbox"};
  Store store = *open_store(tmp.path() / "t.sqlite");
  std::shared_ptr<MemoryCredentials> vault = std::make_shared<MemoryCredentials>();
  Fake fake;

  MailboxCommands() { vault_use_backend(vault); }

  Account add(std::string email = "a@x") {
    AccountInput in;
    in.email = std::move(email);
    in.password = "tajne";
    return *account_insert(store, in);
  }
  void set_days(uint32_t days, std::string prilohy = "pri_otvoreni", uint32_t prilohy_dni = 30) {
    auto p = load_profile(store);
    ASSERT_TRUE(p);
    p->sync.days = days;
    p->sync.prilohy = std::move(prilohy);
    p->sync.prilohy_dni = prilohy_dni;
    ASSERT_TRUE(save_profile(store, *p));
  }
  std::vector<uint32_t> cached(const std::string& id, const std::string& folder) {
    std::vector<uint32_t> uids;
    auto rows = folder_messages(store, id, folder, 1000);
    EXPECT_TRUE(rows);
    for (const auto& r : *rows) uids.push_back(r.uid);
    return uids;
  }
  // The all-inboxes sync as its command runs it: the rows answered, then every pass.
  Result<InboxesSync> all_inboxes(const MailboxOps& ops, std::optional<uint32_t> limit) {
    auto first = sync_all_inboxes_first(store, ops, limit);
    if (!first) return std::unexpected(first.error());
    for (NewMailPass& pass : first->passes) pass.run();
    return std::move(first->sync);
  }
};

TEST_F(MailboxCommands, HeaderCaps) {
  struct Row {
    std::optional<uint32_t> limit;
    uint32_t days, folder_cap;
  };
  for (const Row r : {Row{std::nullopt, 0, 1000}, Row{0, 0, 1000}, Row{1000, 0, 1000}, Row{1001, 0, 1001},
                      Row{1500, 30, 1500}, Row{1501, 30, 1501}}) {
    EXPECT_EQ(folder_header_cap(r.limit, r.days), r.folder_cap);
  }
  EXPECT_EQ(inbox_header_cap(60, 0), 60u);
  EXPECT_EQ(inbox_header_cap(60, 30), 600u);
  EXPECT_EQ(inbox_header_cap(601, 30), 601u);
  EXPECT_EQ(all_inboxes_rows(60), 120u);
  EXPECT_EQ(all_inboxes_rows(4000000000u), 4294967295u);
}

TEST_F(MailboxCommands, InboxSyncHandsOnlyNewMailToTheFilterAndDropsVanishedRows) {
  auto a = add();
  set_days(0);
  fake.server = {header(3, "2024-01-03T00:00:00+00:00"), header(2, "2024-01-02T00:00:00+00:00")};
  auto first = sync_folder(store, fake.ops(), a.id, "INBOX", 2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 2u);
  fake.server = {header(4, "2024-01-04T00:00:00+00:00"), header(3, "2024-01-03T00:00:00+00:00")};
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "INBOX", 2));
  ASSERT_EQ(fake.filtered.size(), 2u);
  EXPECT_EQ(fake.filtered[0].second, std::set<uint32_t>{});
  EXPECT_EQ(fake.filtered[1].second, (std::set<uint32_t>{2, 3}));
  // Not shorter than the page: uid 2 lies below the lowest listed uid and stays.
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{4, 3, 2}));
  EXPECT_EQ(fake.caps, (std::vector<uint32_t>{1000, 1000}));

  // "Inbox" is an ordinary folder: no filter.
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "Inbox", std::nullopt));
  EXPECT_EQ(fake.filtered.size(), 2u);
  // Shorter than the page: complete, so uid 2 goes; an empty answer empties the folder.
  fake.server = {header(4, "2024-01-04T00:00:00+00:00")};
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "INBOX", std::nullopt));
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{4}));
  fake.server = {};
  auto none = sync_folder(store, fake.ops(), a.id, "INBOX", 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(cached(a.id, "INBOX").empty());
}

// A date window looks only at the mail since its first day: cached rows older than what it
// fetched stay, also when the window holds nothing at all.
TEST_F(MailboxCommands, DateWindowKeepsTheRowsItDidNotLookAt) {
  auto a = add();
  set_days(30);
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX",
                             std::vector{header(1, "2023-01-01T00:00:00+00:00"), header(2, "2023-02-01T00:00:00+00:00")}));
  fake.server = {header(6, "2024-01-06T00:00:00+00:00"), header(5, "2024-01-05T00:00:00+00:00")};
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "INBOX", std::nullopt));
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{6, 5, 2, 1}));
  // 6 vanished from what the window listed: it goes, the older rows stay.
  fake.server = {header(7, "2024-01-07T00:00:00+00:00"), header(5, "2024-01-05T00:00:00+00:00")};
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "INBOX", std::nullopt));
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{7, 5, 2, 1}));
  fake.server = {};
  ASSERT_TRUE(sync_folder(store, fake.ops(), a.id, "INBOX", std::nullopt));
  ASSERT_TRUE(all_inboxes(fake.ops(), std::nullopt));
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{7, 5, 2, 1}));
}

// A sync of the account's INBOX that does not end (held here) makes the next one give up
// after its wait, not queue behind it; the other accounts and folders go on.
TEST_F(MailboxCommands, AnInboxSyncDoesNotWaitForEverBehindAStalledOne) {
  auto a = add();
  auto b = add("b@x");
  fake.server = {header(5, "2024-01-05T00:00:00+00:00")};
  auto stalled = lock_inbox_sync(a.id);
  ASSERT_TRUE(stalled);
  auto ops = fake.ops();
  ops.inbox_wait = std::chrono::milliseconds(0);
  auto elsewhere = [](auto run) { return std::async(std::launch::async, run).get(); };
  auto r = elsewhere([&] { return sync_folder(store, ops, a.id, "INBOX", std::nullopt); });
  ASSERT_FALSE(r);
  EXPECT_EQ(core_error_display(r.error()), "predchádzajúca synchronizácia tohto účtu ešte neskončila, skús to o chvíľu");
  auto all = elsewhere([&] { return all_inboxes(ops, std::nullopt); });
  ASSERT_TRUE(all) << core_error_display(all.error());
  ASSERT_EQ(all->rows.size(), 1u);
  EXPECT_EQ(all->rows.front().account_id, b.id);
  EXPECT_TRUE(elsewhere([&] { return sync_folder(store, ops, a.id, "Archív", std::nullopt); }));
}

// An INBOX sync answers its rows before the new-mail pass runs; the pass then says which
// of them it took away and which it flagged, as the cache holds them. A sync begun while
// the pass runs waits for it and hands none of that mail to a second pass.
TEST_F(MailboxCommands, AnInboxSyncAnswersBeforeItsPassAndThePassSaysWhatChanged) {
  auto a = add();
  fake.server = {header(3, "2024-01-03T00:00:00+00:00"), header(2, "2024-01-02T00:00:00+00:00"),
                 header(1, "2024-01-01T00:00:00+00:00")};
  std::vector<std::vector<uint32_t>> passed;  // the new rows of each pass
  auto ops = fake.ops();
  ops.filter_new_mail = [&](const Store& s, const Account& acc, std::span<const MessageSummary> rows,
                            const std::set<uint32_t>& known, MailServer&) {
    std::vector<uint32_t> fresh;
    for (const auto& r : rows)
      if (!known.contains(r.uid)) fresh.push_back(r.uid);
    passed.push_back(fresh);
    const uint32_t spam[] = {3}, starred[] = {2};
    ASSERT_TRUE(delete_uids(s, acc.id, "INBOX", spam));
    ASSERT_TRUE(set_flag_for_uids(s, acc.id, "INBOX", starred, "flagged", true));
  };
  auto first = sync_folder_first(store, ops, a.id, "INBOX", std::nullopt);
  ASSERT_TRUE(first) << core_error_display(first.error());
  ASSERT_TRUE(first->pass);
  std::vector<uint32_t> answered;
  for (const auto& r : first->page()) answered.push_back(r.uid);
  EXPECT_EQ(answered, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(passed.empty());

  fake.server = {header(4, "2024-01-04T00:00:00+00:00"), header(2, "2024-01-02T00:00:00+00:00"),
                 header(1, "2024-01-01T00:00:00+00:00")};
  auto second = std::async(std::launch::async, [&] { return sync_folder(store, ops, a.id, "INBOX", std::nullopt); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  PassChanges changes = first->pass->run();
  EXPECT_EQ(changes.account_id, a.id);
  EXPECT_EQ(changes.gone, (std::vector<uint32_t>{3}));
  ASSERT_EQ(changes.changed.size(), 1u);
  EXPECT_EQ(changes.changed[0].uid, 2u);
  EXPECT_TRUE(changes.changed[0].flagged);

  // The waiting sync goes on as soon as the pass has given the turn back, so the cache is
  // read once it has ended too: the pass's removal holds and the new row came after it.
  auto later = second.get();
  ASSERT_TRUE(later) << core_error_display(later.error());
  EXPECT_EQ(cached(a.id, "INBOX"), (std::vector<uint32_t>{4, 2, 1}));
  EXPECT_EQ(passed, (std::vector<std::vector<uint32_t>>{{3, 2, 1}, {4}}));
}

// Across accounts too: the rows are read with every account's pass still to run, and the
// passes then run one account after the other.
TEST_F(MailboxCommands, AllInboxesAnswerBeforeTheirPasses) {
  auto a = add();
  auto b = add("b@x");
  fake.server = {header(5, "2024-01-05T00:00:00+00:00")};
  auto first = sync_all_inboxes_first(store, fake.ops(), std::nullopt);
  ASSERT_TRUE(first) << core_error_display(first.error());
  EXPECT_EQ(first->sync.rows.size(), 2u);
  EXPECT_TRUE(fake.filtered.empty());
  ASSERT_EQ(first->passes.size(), 2u);
  std::vector<std::string> ran;
  for (NewMailPass& pass : first->passes) ran.push_back(pass.run().account_id);
  EXPECT_EQ(ran, (std::vector<std::string>{a.id, b.id}));
  EXPECT_EQ(fake.filtered.size(), 2u);
}

TEST_F(MailboxCommands, SyncFolderFailures) {
  auto bad = add("zly@x");
  fake.server = {header(1, "2024-01-01T00:00:00+00:00")};
  ASSERT_TRUE(upsert_headers(store, bad.id, "INBOX", fake.server));
  auto r = sync_folder(store, fake.ops(), bad.id, "INBOX", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(core_error_display(r.error()), "IMAP: spojenie zlyhalo");
  EXPECT_EQ(cached(bad.id, "INBOX"), (std::vector<uint32_t>{1}));
  auto missing = sync_folder(store, fake.ops(), "nikto", "INBOX", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(core_error_display(missing.error()), error_kind_text(ErrorId::AccountMissing));
  EXPECT_TRUE(fake.caps.size() == 1);  // the missing account reached no server
}

TEST_F(MailboxCommands, AllInboxesKeepGoingPastAFailingAccount) {
  set_days(30);
  auto bad = add("zly@x");
  // Nothing cached anywhere: no rows, and the account that failed with its text.
  auto none = all_inboxes(fake.ops(), 60);
  ASSERT_TRUE(none) << core_error_display(none.error());
  EXPECT_TRUE(none->rows.empty());
  ASSERT_EQ(none->failures.size(), 1u);
  EXPECT_EQ(none->failures[0].chyba, "IMAP: spojenie zlyhalo");
  auto good = add("a@x");
  ASSERT_TRUE(upsert_headers(store, bad.id, "INBOX", std::vector{header(9, "2024-01-09T00:00:00+00:00")}));
  fake.server = {header(5, "2024-01-05T00:00:00+00:00")};
  // Beside the rows, the accounts that failed, each with its text.
  auto report = all_inboxes(fake.ops(), 60);
  ASSERT_TRUE(report) << core_error_display(report.error());
  ASSERT_EQ(report->rows.size(), 2u);
  EXPECT_EQ(report->rows[0].account_id, bad.id);
  EXPECT_EQ(report->rows[1].account_id, good.id);
  EXPECT_EQ(fake.caps.back(), 600u);
  ASSERT_EQ(report->failures.size(), 1u);
  EXPECT_EQ(report->failures[0].account_id, bad.id);
  EXPECT_EQ(report->failures[0].email, "zly@x");
  EXPECT_EQ(report->failures[0].chyba, "IMAP: spojenie zlyhalo");
}

TEST_F(MailboxCommands, PrefetchStoresRecentBodiesWithAttachmentsOnlyPeeking) {
  auto a = add();
  set_days(0, "automaticky", 0);
  const UtcTime now = utc_now();
  // Newer for higher uids, all within the last day.
  auto recent = [&](uint32_t uid) { return *rfc3339(UtcTime{now.seconds - 100 + uid, 0}); };
  fake.detail.html = "<p onclick=\"x()\">Ahoj</p><script>zle()</script>";
  fake.detail.attachments = {AttachmentInfo{"a.pdf", "application/pdf", 3}, AttachmentInfo{"b c.txt", "text/plain", 1}};
  for (uint32_t uid = 1; uid <= 14; ++uid) fake.server.push_back(header(uid, recent(uid), true));
  fake.server.push_back(header(20, recent(20), false));
  fake.server.push_back(header(21, "2020-01-01T00:00:00+00:00", true));
  ASSERT_TRUE(body_put(store, a.id, "INBOX", 14, std::nullopt, std::nullopt, ""));
  ASSERT_TRUE(all_inboxes(fake.ops(), 100));
  std::vector<uint32_t> uids;
  for (auto [uid, peek] : fake.fetched) {
    EXPECT_TRUE(peek);
    uids.push_back(uid);
  }
  EXPECT_EQ(uids, (std::vector<uint32_t>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  auto body = body_get(store, a.id, "INBOX", 13);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ((*body)->html->find("script"), std::string::npos);
  EXPECT_FALSE(*body_get(store, a.id, "INBOX", 1));
}

TEST_F(MailboxCommands, GetMessageCachesCleanBodyMarksSeenAndJudgesTheSender) {
  auto a = add();
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{header(7, "2024-01-01T00:00:00+00:00")}));
  fake.detail.from = "Jana <jana@example.test>";
  fake.detail.html = "<b>tučné</b><script>zle()</script>";
  fake.detail.attachments = {AttachmentInfo{"x.pdf", "application/pdf", 3}};
  auto d = open_message(store, fake, a.id, "INBOX", 7);
  ASSERT_TRUE(d) << core_error_display(d.error());
  EXPECT_EQ(fake.fetched, (std::vector<std::pair<uint32_t, bool>>{{7, false}}));
  EXPECT_EQ(d->html->find("script"), std::string::npos);
  auto body = body_get(store, a.id, "INBOX", 7);
  ASSERT_TRUE(body && *body);
  EXPECT_EQ((*body)->html, d->html);
  EXPECT_FALSE((*body)->text.has_value());
  EXPECT_TRUE((*folder_messages(store, a.id, "INBOX", 10))[0].seen);
  const auto j = nlohmann::ordered_json(*d);
  EXPECT_TRUE(j.contains("overenie"));

  fake.fail = imap_error(error_kind_text(ErrorId::MessageGoneUid));
  auto gone = open_message(store, fake, a.id, "INBOX", 8);
  ASSERT_FALSE(gone);
  EXPECT_EQ(core_error_display(gone.error()), "IMAP: " + error_kind_text(ErrorId::MessageGoneUid));
  EXPECT_FALSE(*body_get(store, a.id, "INBOX", 8));
}

// A thread message read for its summary: from the cache when its body is there, else
// peeked from the server (and cached); never marked read, here or there.
TEST_F(MailboxCommands, ThreadBodiesAreReadWithoutMarkingThemRead) {
  auto a = add();
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX",
                             std::vector{header(7, "2024-01-01T00:00:00+00:00", false), header(8, "2024-01-02T00:00:00+00:00", false)}));
  ASSERT_TRUE(body_put(store, a.id, "INBOX", 7, std::string("<p>z cache</p>"), std::string("z cache"), ""));
  fake.detail.html = "<p>zo servera</p><script>zle()</script>";
  fake.detail.text = "zo servera";
  auto cached = read_thread_body(store, fake, a.id, "INBOX", 7);
  ASSERT_TRUE(cached) << core_error_display(cached.error());
  EXPECT_EQ(cached->html, "<p>z cache</p>");
  EXPECT_TRUE(fake.fetched.empty());
  auto peeked = read_thread_body(store, fake, a.id, "INBOX", 8);
  ASSERT_TRUE(peeked) << core_error_display(peeked.error());
  EXPECT_EQ(fake.fetched, (std::vector<std::pair<uint32_t, bool>>{{8, true}}));
  EXPECT_EQ(peeked->html->find("script"), std::string::npos);
  EXPECT_EQ(peeked->text, "zo servera");
  ASSERT_TRUE(*body_get(store, a.id, "INBOX", 8));
  auto rows = folder_messages(store, a.id, "INBOX", 10);
  ASSERT_TRUE(rows);
  for (const auto& row : *rows) EXPECT_FALSE(row.seen) << row.uid;
}

// A cache that cannot be written (a full disk) does not keep the message from being read:
// it is shown, with a notice, whether the body write or the seen mark fails.
TEST_F(MailboxCommands, GetMessageReadsWhenTheCacheCannotBeWritten) {
  auto a = add();
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{header(7, "2024-01-01T00:00:00+00:00")}));
  fake.detail.from = "Jana <jana@example.test>";
  fake.detail.html = "<p>Ahoj</p>";
  for (const char* trigger : {"CREATE TRIGGER plny BEFORE INSERT ON bodies BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END",
                              "CREATE TRIGGER plny BEFORE UPDATE ON messages BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"}) {
    SCOPED_TRACE(trigger);
    {
      auto lk = store.lock();
      ASSERT_TRUE(lk->exec_batch("DROP TRIGGER IF EXISTS plny"));
      ASSERT_TRUE(lk->exec_batch(trigger));
    }
    auto d = open_message(store, fake, a.id, "INBOX", 7);
    ASSERT_TRUE(d) << core_error_display(d.error());
    EXPECT_EQ(d->html, "<p>Ahoj</p>");
    const auto j = nlohmann::ordered_json(*d);
    ASSERT_TRUE(j.contains("cache_upozornenie")) << j.dump();
    EXPECT_TRUE(j["cache_upozornenie"].get<std::string>().starts_with("nepodarilo sa uložiť do cache")) << j.dump();
  }
  {
    auto lk = store.lock();
    ASSERT_TRUE(lk->exec_batch("DROP TRIGGER plny"));
  }
  auto fine = open_message(store, fake, a.id, "INBOX", 7);
  ASSERT_TRUE(fine);
  EXPECT_FALSE(nlohmann::ordered_json(*fine).contains("cache_upozornenie"));
}

// The spam answer of get_message: null when the verdict has neither points nor reasons,
// an object of skore, prah, dovody (in that order) otherwise, even at zero points.
TEST_F(MailboxCommands, GetMessageSpamAnswerIsNullOnlyWithoutPointsAndReasons) {
  auto a = add();
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{header(7, "2024-01-01T00:00:00+00:00")}));
  ASSERT_TRUE(remember_written_addresses(store, std::vector<std::string>{"znamy@example.test"}, "tarvion"));
  struct Case {
    const char* what;
    std::string subject;
    std::string from_email;  // of the cached row
    const char* spam;        // the answer's "spam", as JSON text
  };
  const Case cases[] = {
      {"nothing fires", "Podklady", "jana@example.test", "null"},
      {"one rule fires", "Podklady!!!", "jana@example.test",
       R"({"skore":1,"prah":5,"dovody":["Veľa výkričníkov v predmete"]})"},
      {"a known sender cancels the points but the reasons stay", "Podklady!!!", "znamy@example.test",
       R"({"skore":0,"prah":5,"dovody":["Veľa výkričníkov v predmete",)"
       R"("Známy odosielateľ (písali ste mu alebo je v kontaktoch) −4"]})"},
  };
  for (const auto& c : cases) {
    auto row = header(7, "2024-01-01T00:00:00+00:00");
    row.from_email = c.from_email;
    ASSERT_TRUE(reconcile_folder(store, a.id, "INBOX", {}, true));
    ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{row}));
    fake.detail.subject = c.subject;
    fake.detail.from = "Jana <jana@example.test>";
    fake.detail.text = "Dobrý deň.";
    fake.detail.overenie.overena_domena = true;  // a known sender's credit needs a vouched domain
    auto d = open_message(store, fake, a.id, "INBOX", 7);
    ASSERT_TRUE(d) << c.what;
    EXPECT_EQ(nlohmann::ordered_json(*d)["spam"].dump(), c.spam) << c.what;
  }
}

// A sender that reads as one of the user's own addresses (a contact, one written to, an
// account, a sender whose images the user allowed) without being it is warned of; the
// address itself is not.
TEST_F(MailboxCommands, GetMessageWarnsOfASenderThatImitatesAKnownOne) {
  auto a = add("moje@tarvion.sk");
  ASSERT_TRUE(remember_written_addresses(store, std::vector<std::string>{"jana@firma.sk"}, "tarvion"));
  const std::vector<ContactEntry> contacts = {{.id = "c1", .name = "Olga", .email = "Olga@Banka.sk"}};
  ASSERT_TRUE(upsert_contacts(store, "kabrix", contacts));
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{header(7, "2024-01-01T00:00:00+00:00")}));
  struct Case {
    const char* from;
    const char* warning;  // empty: none of its kind
  } cases[] = {
      {"olga@banka.sk", ""},
      {"jana@firma.sk", ""},
      {"olga@bаnka.sk", "Adresa odosielateľa sa len podobá na známu adresu olga@banka.sk — nie je to ona."},
      {"info@firmа.sk", "Doména odosielateľa sa len podobá na známu doménu firma.sk — nie je to ona."},
      {"moje@tarviоn.sk", "Adresa odosielateľa sa len podobá na známu adresu moje@tarvion.sk — nie je to ona."},
      {"novinky@obchоd.sk", "Adresa odosielateľa sa len podobá na známu adresu novinky@obchod.sk — nie je to ona."},
  };
  const std::vector<std::string> allowed = {"novinky@Obchod.sk"};
  for (const auto& c : cases) {
    fake.detail.from = c.from;
    fake.detail.from_email = c.from;
    fake.detail.overenie.varovania.clear();
    auto d = open_message(store, fake, a.id, "INBOX", 7, {}, allowed);
    ASSERT_TRUE(d) << c.from;
    std::vector<std::string> similar;
    for (const auto& w : d->overenie.varovania)
      if (w.find("len podobá") != std::string::npos) similar.push_back(w);
    EXPECT_EQ(similar, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << c.from;
  }
}

// The sender the verdict looks up is the cached row's address, not the one the From
// text shows (which the sender writes as he likes); the From text counts only for a
// message without a cached row.
TEST_F(MailboxCommands, GetMessageJudgesTheCachedSenderNotTheFromText) {
  auto a = add();
  ASSERT_TRUE(remember_written_addresses(store, std::vector<std::string>{"znamy@example.test"}, "tarvion"));
  auto cached = header(7, "2024-01-01T00:00:00+00:00");
  cached.from_email = "cudzi@example.test";
  auto known = header(8, "2024-01-02T00:00:00+00:00");
  known.from_email = "Znamy@Example.test";
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{cached, known}));
  fake.detail.subject = "Podklady!!!";
  fake.detail.overenie.overena_domena = true;  // a known sender's credit needs a vouched domain
  const std::string known_reason = "Známy odosielateľ (písali ste mu alebo je v kontaktoch) −4";
  struct Case {
    const char* what;
    uint32_t uid;
    std::string from_text;
    std::string from_email;  // as the message parses
    bool known;
  };
  const Case cases[] = {
      {"From text shows a known address, the row does not", 7, "Znamy <znamy@example.test>", "znamy@example.test", false},
      {"the row holds a known address, the From text does not", 8, "Cudzi <cudzi@example.test>", "cudzi@example.test", true},
      {"no cached row: the parsed address", 9, "Znamy <znamy@example.test>", "znamy@example.test", true},
      {"no cached row: a display name showing a known address", 9, "\"Znamy <znamy@example.test>\" <cudzi@example.test>",
       "cudzi@example.test", false},
  };
  for (const auto& c : cases) {
    fake.detail.from = c.from_text;
    fake.detail.from_email = c.from_email;
    auto d = open_message(store, fake, a.id, "INBOX", c.uid);
    ASSERT_TRUE(d && d->spam) << c.what;
    const auto& reasons = d->spam->dovody;
    EXPECT_EQ(std::find(reasons.begin(), reasons.end(), known_reason) != reasons.end(), c.known) << c.what;
  }
}

// A message opened again, in this run or after a restart (the store reopened, nothing
// else kept), answers exactly what a fresh cleaning answers; it is cleaned only when what
// it brings differs from what was kept, and the sender's standing is judged anew each time.
TEST_F(MailboxCommands, GetMessageReopenedAnswersAsAFreshCleaning) {
  auto a = add();
  auto row = header(7, "2024-01-01T00:00:00+00:00");
  row.from_email = "jana@example.test";
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{row}));
  int cleanings = 0;
  const ReadSeams counting{[&](std::string_view html) {
    ++cleanings;
    return sanitize_html(html);
  }};
  const InlinePart logo{"logo@x", "image/png", "\x01\x02\x03"};
  const InlinePart other_logo{"logo@x", "image/png", "\x01\x02\x04"};
  struct Case {
    const char* what;
    std::string subject;
    std::optional<std::string> html;
    std::optional<std::string> text;
    std::vector<InlinePart> inline_parts;
    bool known_sender;
    bool cleaned;  // on the reopening
  };
  const std::string login = "<p>Overte svoj účet</p><a href=\"https://bit.ly/x\">www.banka.sk</a>";
  const Case cases[] = {
      {"markup to clean", "Podklady", "<b>tučné</b><script>zle()</script>", std::nullopt, {}, false, true},
      {"the same again", "Podklady", "<b>tučné</b><script>zle()</script>", std::nullopt, {}, false, false},
      {"the same texts, the sender now known", "Podklady", "<b>tučné</b><script>zle()</script>", std::nullopt, {},
       true, false},
      {"only the subject changed", "Podklady!!!", "<b>tučné</b><script>zle()</script>", std::nullopt, {}, true, true},
      {"changed markup", "Podklady!!!", "<i>iné</i><a href=\"http://10.0.0.1/x\">odkaz</a>", std::nullopt, {}, true,
       true},
      {"the HTML moved to the plain text", "Podklady!!!", std::nullopt, "<i>iné</i>", {}, true, false},
      {"a login asked for, with a link", "Overte svoj účet", login, std::nullopt, {}, true, true},
      {"the same, opened again", "Overte svoj účet", login, std::nullopt, {}, true, false},
      {"an inline image", "Logo", "<img src=\"cid:logo@x\">", "logo", {logo}, true, true},
      {"the same image", "Logo", "<img src=\"cid:logo@x\">", "logo", {logo}, true, false},
      {"another image under the same name", "Logo", "<img src=\"cid:logo@x\">", "logo", {other_logo}, true, true},
  };
  for (const auto& c : cases) {
    if (c.known_sender) {
      ASSERT_TRUE(remember_written_addresses(store, std::vector<std::string>{"jana@example.test"}, "tarvion"));
    }
    fake.detail.subject = c.subject;
    fake.detail.from = "Jana <jana@example.test>";
    fake.detail.html = c.html;
    fake.detail.text = c.text;
    fake.detail.inline_parts = c.inline_parts;
    // The program starts again: the store is all that is left of the last run.
    store.close();
    store = *open_store(tmp.path() / "t.sqlite");
    cleanings = 0;
    auto reopened = open_message(store, fake, a.id, "INBOX", 7, counting);
    ASSERT_TRUE(reopened) << c.what;
    EXPECT_EQ(cleanings, c.cleaned ? 1 : 0) << c.what;
    const auto kept = *body_get(store, a.id, "INBOX", 7);

    // The reference: the same message with nothing kept.
    ASSERT_TRUE(store.lock()->execute("UPDATE bodies SET kept_digest=NULL, kept_signals=NULL"));
    cleanings = 0;
    auto fresh = open_message(store, fake, a.id, "INBOX", 7, counting);
    ASSERT_TRUE(fresh) << c.what;
    EXPECT_EQ(cleanings, c.html ? 1 : 0) << c.what;
    EXPECT_EQ(nlohmann::ordered_json(*reopened).dump(), nlohmann::ordered_json(*fresh).dump()) << c.what;
    // The stored body is the cleaned one, cid: references as received.
    const std::optional<std::string> stored_html = c.html ? std::optional(sanitize_html(*c.html)) : std::nullopt;
    EXPECT_EQ(kept, (CachedBody{stored_html, c.text})) << c.what;
    EXPECT_EQ(*body_get(store, a.id, "INBOX", 7), kept) << c.what;
  }
}

// Body rows written by the other paths (the attachment-name filler here, which caches the
// body it fetched): one with the same texts keeps the kept reading, one with another body
// takes it along, so the next opening cleans again and answers the message it got.
TEST_F(MailboxCommands, GetMessageCleansAgainAfterAnotherWriterReplacedTheBody) {
  auto a = add();
  ASSERT_TRUE(upsert_headers(store, a.id, "INBOX", std::vector{header(7, "2024-01-01T00:00:00+00:00", true)}));
  int cleanings = 0;
  const ReadSeams counting{[&](std::string_view html) {
    ++cleanings;
    return sanitize_html(html);
  }};
  fake.detail.html = "<p>prvé</p><script>x()</script>";
  ASSERT_TRUE(open_message(store, fake, a.id, "INBOX", 7, counting));
  // No names were found, so the filler fetches the message: first the same one.
  ASSERT_EQ(*doplnit_nazvy_priloh(store, fake.ops(), std::nullopt), 1u);
  ASSERT_TRUE(open_message(store, fake, a.id, "INBOX", 7, counting));
  EXPECT_EQ(cleanings, 1);
  // Then another body with its attachment's name.
  const MessageDetail first = fake.detail;
  fake.detail.html = "<p>druhé</p>";
  fake.detail.attachments = {AttachmentInfo{"a.pdf", "application/pdf", 3}};
  ASSERT_EQ(*doplnit_nazvy_priloh(store, fake.ops(), std::nullopt), 1u);
  ASSERT_EQ((*body_get(store, a.id, "INBOX", 7))->html, "<p>druhé</p>");
  fake.detail = first;
  auto d = open_message(store, fake, a.id, "INBOX", 7, counting);
  ASSERT_TRUE(d);
  EXPECT_EQ(cleanings, 2);
  EXPECT_EQ(d->html, "<p>prvé</p>");
  EXPECT_EQ((*body_get(store, a.id, "INBOX", 7))->html, "<p>prvé</p>");
}

}  // namespace
}  // namespace tarvion::app
