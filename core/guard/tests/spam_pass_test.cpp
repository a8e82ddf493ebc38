#include <gtest/gtest.h>

#include "store/tests/cache_fixture.hpp"
#include "mail/tests/fake_mail_server.hpp"
#include "store/device_settings.hpp"
#include "profile/profile_store.hpp"
#include "mail/recipients.hpp"
#include "guard/spam_pass.hpp"
#include "store/store_messages.hpp"
#include "store/store_written_addresses.hpp"
#include "base/time_parse.hpp"

namespace tarvion {
namespace {

using testing::FakeMailServer;
using Calls = std::vector<std::string>;
using Uids = std::vector<uint32_t>;

TEST(SenderMatchesRule, AddressesAndDomains) {
  struct Case {
    std::string value, sender;
    bool match;
  };
  for (const Case& c : std::vector<Case>{
           {"@firma.sk", "jan@firma.sk", true},
           {"@firma.sk", "jan@a.firma.sk", true},
           {"@firma.sk", "jan@xfirma.sk", false},
           {"@firma.sk", " Jan@FIRMA.sk ", true},
           {"@firma.sk", "jan@firma.sk.evil.com", false},
           {"jan@firma.sk", "JAN@firma.sk", true},
           {"jan@firma.sk", "jana@firma.sk", false},
           {"jan@firma.sk", "", false},
           {"@", "", false},
       }) {
    EXPECT_EQ(sender_matches_rule(c.value, c.sender), c.match) << c.value << " / " << c.sender;
  }
}

TEST(NewInboxHeaders, OnlyUidsTheCacheDidNotHold) {
  std::vector<MessageSummary> rows{testing::header(5, ""), testing::header(3, ""), testing::header(9, "")};
  EXPECT_EQ(testing::uids_of(new_inbox_headers(rows, {3, 4})), (Uids{5, 9}));
  EXPECT_EQ(testing::uids_of(new_inbox_headers(rows, {})), (Uids{5, 3, 9}));
}

TEST(WrittenRefreshDue, OnceADay) {
  UtcTime now{1'800'000'000, 0};
  auto stamp = [&](int64_t back) { return rfc3339(UtcTime{now.seconds - back, 0}); };
  EXPECT_FALSE(written_refresh_due(stamp(86399), now));
  EXPECT_TRUE(written_refresh_due(stamp(86400), now));
  EXPECT_FALSE(written_refresh_due(stamp(0), now));
  EXPECT_TRUE(written_refresh_due(std::nullopt, now));
  EXPECT_TRUE(written_refresh_due(std::string("včera"), now));
  EXPECT_TRUE(written_refresh_due(std::string(""), now));
  EXPECT_TRUE(written_refresh_due(stamp(-60), now));  // a clock set back does not hold it off
}

TEST(ParseRfc3339Seconds, OffsetsAndFractions) {
  EXPECT_EQ(parse_rfc3339_seconds("1970-01-01T00:00:00+00:00"), 0);
  EXPECT_EQ(parse_rfc3339_seconds("1970-01-01T02:00:00.25+02:00"), 0);
  EXPECT_EQ(parse_rfc3339_seconds("1969-12-31T23:59:59Z"), -1);
  EXPECT_EQ(parse_rfc3339_seconds("2026-12-15T20:01:18+00:00"), 1797364878);
  for (std::string_view bad : {"", "2026-02-30T00:00:00Z", "2026-01-01T24:00:00Z", "2026-01-01T00:00:00",
                               "2026-01-01T00:00:00+0100", "2026-01-01T00:00:00Z ", "2026-01-01T00:00:00.Z"})
    EXPECT_EQ(parse_rfc3339_seconds(bad), std::nullopt) << bad;
}

TEST(SentFetchRange, NewestFifteenHundred) {
  EXPECT_EQ(sent_fetch_range(1501), "2:1501");
  EXPECT_EQ(sent_fetch_range(1500), "1:1500");
  EXPECT_EQ(sent_fetch_range(3), "1:3");
  EXPECT_EQ(sent_fetch_range(0), "");
}

TEST(FindJunkFolder, ByRoleElseCreated) {
  Account a;
  FakeMailServer server;
  server.folders = {testing::folder("INBOX", "INBOX", "INBOX"), testing::folder("Spam", "Spam", "Junk"), testing::folder("Junk", "Junk", "")};
  EXPECT_EQ(find_junk_folder(server, a), "Spam");
  server.folders = {testing::folder("INBOX", "INBOX", "INBOX")};
  EXPECT_EQ(find_junk_folder(server, a), "Junk");
  EXPECT_EQ(server.calls, (Calls{"list", "list", "create Junk"}));
  server.failures["list"] = "preč";
  EXPECT_EQ(find_junk_folder(server, a).error().text, "preč");
}

// A message that the score alone takes for spam (DMARC and SPF failed: 6 points).
MessageDetail phishing(uint32_t uid) {
  MessageDetail d;
  d.uid = uid;
  d.subject = "Ahoj";
  d.overenie.dmarc = "fail";
  d.overenie.spf = "fail";
  return d;
}

// Suspect on its face (5 points) yet from a domain that vouched for it: a known sender's
// credit applies.
MessageDetail odd_but_vouched(uint32_t uid) {
  MessageDetail d;
  d.uid = uid;
  d.subject = "Ahoj";
  d.overenie.overena_domena = true;
  d.overenie.spf = "fail";
  d.overenie.meno_ina_adresa = "info@banka.sk";
  return d;
}

class SpamPassTest : public testing::CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    account.id = "acc-1";
    account.email = "prvy@example.sk";
    server.folders = {testing::folder("INBOX", "INBOX", "INBOX"), testing::folder("Sent", "Sent", "Sent"), testing::folder("Junk", "Junk", "Junk")};
    recent = *rfc3339_days_before_now(1);
  }
  MessageSummary row(uint32_t uid, std::string from, std::string subject = "Ahoj", bool seen = false) {
    MessageSummary m = testing::header(uid, recent, std::move(subject));
    m.internal_date = recent;
    m.folder = "INBOX";
    m.from_email = std::move(from);
    m.seen = seen;
    return m;
  }
  void seed(const std::vector<MessageSummary>& rows) { ASSERT_TRUE(upsert_headers(store_, "acc-1", "INBOX", rows)); }
  static SpamPravidlo rule(std::string druh, std::string hodnota, std::string ucet = "") {
    return {"r", std::move(druh), std::move(hodnota), std::move(ucet), ""};
  }
  Result<SpamPassOutcome> run(const std::vector<MessageSummary>& rows) {
    return apply_spam_rules(store_, account, rows, settings, server);
  }

  Account account;
  FakeMailServer server;
  SpamNastavenie settings;
  std::string recent;
};

TEST_F(SpamPassTest, RulesAllowBlockAndWords) {
  settings.skore = false;
  settings.pravidla = {rule("blok", "@firma.sk"),        rule("povol", "sef@firma.sk"),
                       rule("slovo", "výhra"),            rule("slovo", "kasino"),
                       rule("blok", "x@y.sk", "druhy@example.sk"), rule("blok", "z@y.sk", "PRVY@example.SK"),
                       rule("slovo", "  ")};
  std::vector<MessageSummary> rows{row(1, "sef@firma.sk", "Výhra"),  // allowed wins over block and word
                                   row(2, "ina@a.firma.sk"),         // subdomain
                                   row(3, "ina@xfirma.sk"),          // not the domain
                                   row(4, "a@b.sk", "Velka VYHRA"),  // word without diacritics in the subject
                                   row(5, "a@b.sk", "Kasíno"),       // and the other way round
                                   row(6, "x@y.sk"),                 // rule of the other account
                                   row(7, "z@y.sk", "Ahoj", true)};  // rule-based spam needs no unread
  seed(rows);
  auto r = run(rows);
  ASSERT_TRUE(r) << core_error_display(r.error());
  EXPECT_EQ(r->moved, (Uids{2, 4, 5, 7}));
  EXPECT_TRUE(r->errors.empty());
  EXPECT_EQ(server.calls, (Calls{"list", "move INBOX 2,4,5,7 -> Junk"}));
  EXPECT_EQ(column("SELECT uid FROM messages ORDER BY uid"), (std::vector<std::string>{"1", "3", "6"}));
}

TEST_F(SpamPassTest, ScoreCandidatesAreRecentUnreadInboxRowsAndAtMostForty) {
  std::vector<MessageSummary> rows;
  MessageSummary old = row(100, "a@b.sk");
  old.internal_date = *rfc3339_days_before_now(8);
  MessageSummary undated = row(101, "a@b.sk");
  undated.internal_date = "";
  MessageSummary elsewhere = row(102, "a@b.sk");
  elsewhere.folder = "Archive";
  rows = {old, undated, elsewhere, row(103, "a@b.sk", "Ahoj", true)};
  for (uint32_t u = 1; u <= 45; ++u) rows.push_back(row(u, "a@b.sk"));
  for (uint32_t u = 1; u <= 45; ++u) server.details[u] = phishing(u);
  seed(rows);
  ::testing::internal::CaptureStderr();
  auto r = run(rows);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r);
  Uids first40;
  for (uint32_t u = 1; u <= 40; ++u) first40.push_back(u);
  EXPECT_EQ(r->moved, first40);
  // small mail in one fetch
  EXPECT_EQ(server.count("fetch INBOX"), 1u);
  EXPECT_TRUE(server.calls[0].starts_with("fetch INBOX 1,2,3,4,5,6,7,8,9,10,")) << server.calls[0];
  EXPECT_NE(err.find("[spam] a@b.sk → Spam (skóre 6): Doména odosielateľa správu neoverila (DMARC); Server "
                     "odosielateľa nie je pre doménu povolený (SPF)\n"),
            std::string::npos);
}

// "Recent" is when the server received the message: the sender writes the Date header, and a
// phishing mail dated a week back still arrives today.
TEST_F(SpamPassTest, RecentMeansArrivedLatelyWhateverTheDateHeaderSays) {
  MessageSummary backdated = row(1, "a@b.sk");
  backdated.date = *rfc3339_days_before_now(8);
  MessageSummary old = row(2, "a@b.sk");
  old.internal_date = *rfc3339_days_before_now(8);
  MessageSummary unknown = row(3, "a@b.sk");
  unknown.internal_date = "";
  std::vector<MessageSummary> rows{backdated, old, unknown};
  for (uint32_t u = 1; u <= 3; ++u) server.details[u] = phishing(u);
  seed(rows);
  ::testing::internal::CaptureStderr();
  auto r = run(rows);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->moved, (Uids{1}));
  // The arrival is kept with the cached row, so a pass over the cache reads it too.
  auto cached = folder_messages(store_, "acc-1", "INBOX", 10);
  ASSERT_TRUE(cached);
  ASSERT_EQ(cached->size(), 2u);
  EXPECT_EQ(cached->back().uid, 2u);
  EXPECT_EQ(cached->back().internal_date, old.internal_date);
}

TEST_F(SpamPassTest, LargeCandidatesAreFetchedInPiecesBySize) {
  std::vector<MessageSummary> rows;
  for (uint32_t u = 1; u <= 5; ++u) {
    rows.push_back(row(u, "a@b.sk"));
    rows.back().size = 6u << 20;  // counted as the 5 MiB the fetch takes at most
  }
  seed(rows);
  ASSERT_TRUE(run(rows));
  EXPECT_EQ(server.count("fetch INBOX"), 2u);
  EXPECT_EQ(server.count("fetch INBOX 1,2,3 "), 1u);
  EXPECT_EQ(server.count("fetch INBOX 4,5 "), 1u);
}

TEST_F(SpamPassTest, ScoreOffFetchesNothingAndAKnownSenderIsTrusted) {
  settings.skore = false;
  server.details[1] = phishing(1);
  auto off = run({row(1, "a@b.sk")});
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->moved.empty());
  EXPECT_TRUE(server.calls.empty());  // no fetch, no refresh

  settings.skore = true;
  settings.prah = 3;
  server.details[1] = odd_but_vouched(1);
  ASSERT_TRUE(remember_written_addresses(store_, std::vector<std::string>{"a@b.sk"}, "tarvion"));
  auto known = run({row(1, "a@b.sk")});  // 5 - 4 = 1, below 3
  ASSERT_TRUE(known);
  EXPECT_TRUE(known->moved.empty());
}

TEST_F(SpamPassTest, RefreshReadsTheSentFolderOnceADay) {
  server.sent_blocks = {"To: Ana <Ana@Example.sk>, skupina: b@c.sk, d@e.sk;\r\nCc: ana@example.sk",
                        "Subject: bez adresátov"};
  server.details[1] = odd_but_vouched(1);
  ASSERT_TRUE(run({row(1, "b@c.sk")}));  // a recipient: 5 - 4 = 1
  // the bodies first, while the sync's INBOX is still selected; the verdict after the refresh
  EXPECT_EQ(server.calls, (Calls{"fetch INBOX 1 5242880", "list", "recipients Sent"}));
  EXPECT_EQ(column("SELECT email || ' ' || zdroj FROM pisane_adresy ORDER BY email"),
            (std::vector<std::string>{"ana@example.sk odoslane", "b@c.sk odoslane", "d@e.sk odoslane"}));
  EXPECT_EQ(server.count("recipients Sent"), 1u);
  EXPECT_EQ(server.count("move"), 0u);
  auto stamp = device_setting_get(store_, "pisane_adresy:acc-1");
  ASSERT_TRUE(stamp && *stamp);
  ASSERT_TRUE(run({row(1, "b@c.sk")}));
  EXPECT_EQ(server.count("recipients"), 1u);  // not again the same day

  std::string two_days = *rfc3339_days_before_now(2);
  ASSERT_TRUE(device_setting_set(store_, "pisane_adresy:acc-1", two_days));
  server.failures["recipients"] = "odpojené";
  ASSERT_TRUE(run({row(1, "x@c.sk")}));
  EXPECT_EQ(device_setting_get(store_, "pisane_adresy:acc-1")->value(), two_days);

  // without a Sent folder the list stays empty, yet the time is stored
  server.failures.clear();
  server.folders = {testing::folder("INBOX", "INBOX", "INBOX")};
  ASSERT_TRUE(run({row(1, "x@c.sk")}));
  EXPECT_GT(device_setting_get(store_, "pisane_adresy:acc-1")->value(), *rfc3339_days_before_now(1));
}

TEST_F(SpamPassTest, FailuresOfFetchMoveAndCache) {
  settings.pravidla = {rule("blok", "zly@b.sk")};
  server.details[2] = phishing(2);
  server.failures["fetch"] = "spadlo";
  seed({row(1, "zly@b.sk"), row(2, "a@b.sk")});
  auto fetch_failed = run({row(1, "zly@b.sk"), row(2, "a@b.sk")});
  ASSERT_TRUE(fetch_failed);
  EXPECT_EQ(fetch_failed->moved, Uids{1});  // the rule still moves its find
  ASSERT_EQ(fetch_failed->errors.size(), 1u);
  EXPECT_EQ(pass_failure_text(fetch_failed->errors[0]), "IMAP: spadlo (účet prvy@example.sk, skóre spamu)");

  server.failures = {{"move", "NO nie"}};
  seed({row(1, "zly@b.sk")});
  auto move_failed = run({row(1, "zly@b.sk")});
  ASSERT_TRUE(move_failed);
  EXPECT_TRUE(move_failed->moved.empty());
  ASSERT_EQ(move_failed->errors.size(), 1u);
  EXPECT_EQ(pass_failure_text(move_failed->errors[0]), "IMAP: NO nie (účet prvy@example.sk)");
  EXPECT_EQ(column("SELECT uid FROM messages WHERE uid=1"), std::vector<std::string>{"1"});

  server.failures = {{"list", "bez zoznamu"}};
  auto no_junk = run({row(1, "zly@b.sk")});
  ASSERT_FALSE(no_junk);
  EXPECT_EQ(no_junk.error().text, "bez zoznamu");

  server.failures.clear();
  exec("DROP TABLE messages");
  auto cache_failed = run({row(1, "zly@b.sk")});
  ASSERT_TRUE(cache_failed);
  EXPECT_TRUE(cache_failed->moved.empty());
  ASSERT_EQ(cache_failed->errors.size(), 1u);
  const std::string cache_text = pass_failure_text(cache_failed->errors[0]);
  EXPECT_TRUE(cache_text.starts_with(error_kind_text(ErrorId::DbFailed))) << cache_text;
  EXPECT_TRUE(cache_text.ends_with(" (účet prvy@example.sk)")) << cache_text;
}

TEST_F(SpamPassTest, NewMailGoesThroughSpamThenRules) {
  Profile p = default_profile();
  p.spam.skore = false;
  p.spam.pravidla = {rule("blok", "zly@b.sk")};
  p.rules = {Rule{"1", "Hviezda", true, "any", "ahoj", "flag"}};
  ASSERT_TRUE(save_profile(store_, p));
  std::vector<MessageSummary> rows{row(3, "zly@b.sk"), row(2, "a@b.sk"), row(1, "c@b.sk")};
  seed(rows);
  filter_new_mail(store_, account, rows, {1}, server);
  EXPECT_EQ(server.calls, (Calls{"list", "move INBOX 3 -> Junk", "flag INBOX 2 on"}));

  // a failing spam pass leaves every new row to the rules, with one line each
  server.calls.clear();
  server.failures["list"] = "bez spojenia";
  ::testing::internal::CaptureStderr();
  filter_new_mail(store_, account, rows, {}, server);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(server.calls, (Calls{"list", "flag INBOX 3 on", "flag INBOX 2 on", "flag INBOX 1 on"}));
  EXPECT_NE(err.find("[spam] IMAP: bez spojenia (účet prvy@example.sk)\n"), std::string::npos) << err;

  server.calls.clear();
  filter_new_mail(store_, account, rows, {1, 2, 3}, server);  // nothing new: not even the rules
  EXPECT_TRUE(server.calls.empty());
}

TEST_F(SpamPassTest, PassNowCountsMovesAndReportsFailuresOnlyWhenNothingMoved) {
  EXPECT_EQ(spam_pass_now_task(store_, server), 0u);
  Profile p = default_profile();
  p.spam.skore = false;
  p.spam.pravidla = {rule("blok", "zly@b.sk")};
  ASSERT_TRUE(save_profile(store_, p));
  EXPECT_EQ(spam_pass_now_task(store_, server), 0u);
  seed({row(1, "zly@b.sk"), row(2, "a@b.sk")});
  ASSERT_TRUE(upsert_headers(store_, "acc-2", "INBOX", std::vector{row(5, "zly@b.sk")}));
  server.failures["move"] = "nie";
  auto refused = spam_pass_now_task(store_, server);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().id, ErrorId::ImapFailed);
  EXPECT_EQ(core_error_display(refused.error()), "IMAP: nie (účet prvy@example.sk); IMAP: nie (účet druhy@example.sk)");
  server.failures.clear();
  EXPECT_EQ(spam_pass_now_task(store_, server), 2u);
}

}  // namespace
}  // namespace tarvion

namespace tarvion {
namespace {

TEST(RecipientAddresses, ToAndCcWithGroupsAndLooseSyntax) {
  EXPECT_EQ(recipient_addresses("to: Ján Novák <Jan@X.sk>, , b@c.sk\r\nSubject: x\r\nCC: tím: d@e.sk;\r\nBcc: skryty@x.sk"),
            (std::vector<std::string>{"Jan@X.sk", "b@c.sk", "d@e.sk"}));
  EXPECT_TRUE(recipient_addresses("Subject: nič").empty());
  EXPECT_TRUE(recipient_addresses("").empty());
}

}  // namespace
}  // namespace tarvion
